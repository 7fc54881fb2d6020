// A certificate opened inside the workspace ("/certificates/<id>"): the certificate view
// with its actions menu, and the authorship panel beside it showing the signed data.
import { useEffect } from "react";
import { useParams } from "react-router";
import { MoreHorizontal } from "lucide-react";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { useT } from "../../core/i18n/useT.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { Menu, MenuContent, MenuItem, MenuTrigger } from "../../ui/overlays.tsx";
import { certificatePdfUrl } from "./CertificateView.tsx";
import { CertificateCheckBody } from "./VerifyCertificatePage.tsx";
import { usePublicCertificate, useCertificateCheck } from "./useCertificateCheck.ts";
import { copyLink, openInNewContext } from "./copyLink.ts";
import { verifyPageUrl } from "./publicKeyUrl.ts";
import "./certificates.css";

export function CertificateMenu({ certificateId }: { certificateId: string }) {
  const t = useT();
  const brand = useBrand();
  const record = usePublicCertificate(certificateId).data;
  const link = verifyPageUrl(certificateId);
  const printable = !!record && !record.revokedAt && !record.isSample;
  return (
    <Menu>
      <MenuTrigger className="kcert-menu__trigger" aria-label={t("certificate.menu.open")}>
        <MoreHorizontal size={16} aria-hidden="true" />
        <span>{t("certificate.menu.open")}</span>
      </MenuTrigger>
      <MenuContent align="end">
        <MenuItem
          onSelect={() =>
            void copyLink(link, { title: t("certificate.menu.link_copied"), message: t("certificate.menu.link_copied_message", { brand: brand.name }) }, t("certificate.menu.link_copy_failed"))
          }
        >
          {t("certificate.menu.copy_verify_link")}
        </MenuItem>
        {printable ? (
          <>
            <MenuItem onSelect={() => openInNewContext(certificatePdfUrl(certificateId))}>{t("certificate.menu.download_pdf")}</MenuItem>
            <MenuItem onSelect={() => openInNewContext(certificatePdfUrl(certificateId))}>{t("certificate.menu.print")}</MenuItem>
          </>
        ) : null}
        <MenuItem onSelect={() => openInNewContext(link)}>{t("certificate.menu.open_verify_page")}</MenuItem>
      </MenuContent>
    </Menu>
  );
}

export function CertificateWorkspacePage() {
  const { certificateId = "" } = useParams();
  const brand = useBrand();
  const check = useCertificateCheck(certificateId);

  useEffect(() => {
    const surface = { kind: "certificates" } as const;
    const ui = uiStore.getState();
    ui.setActiveSurface(surface);
    ui.setRightPanel("authorship");
    return () => uiStore.getState().releaseActiveSurface(surface);
  }, []);

  const valid = check.result?.status === "valid" && !check.certificate?.revokedAt;
  return (
    <div className="kcert-page">
      <div className="kcert-page__bar">
        <CertificateMenu certificateId={certificateId} />
      </div>
      {/* The certificate's PDF takes this place once the PDF viewer exists; until then the view shows the signed record. */}
      <div className="kcert-page__body">
        <CertificateCheckBody check={check} certificateId={certificateId} brandName={brand.name} />
      </div>
      <footer className="kcert-page__footer">
        <span>{brand.name} Authorship Certificate</span>
        <span>{check.certificate?.isSample ? "Sample — not signed" : valid ? "Secure ed25519 signature verified" : ""}</span>
      </footer>
    </div>
  );
}

export default CertificateWorkspacePage;
