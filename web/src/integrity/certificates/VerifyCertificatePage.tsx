// The public verification page, "/verify/<id>": anyone with the link checks the
// certificate in their own browser, signed in or not. It pulls in nothing of the editor.
import { Link, useParams } from "react-router";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { useT } from "../../core/i18n/useT.ts";
import { CertificateView } from "./CertificateView.tsx";
import { useCertificateCheck, type CertificateCheck } from "./useCertificateCheck.ts";
import { verifierMarketingOrigin } from "./publicKeyUrl.ts";
import "./certificates.css";

export function CertificateCheckBody({ check, certificateId, brandName }: { check: CertificateCheck; certificateId: string; brandName: string }) {
  if (check.error === "NOT_FOUND") {
    return (
      <section className="kcv kcv--message" role="alert">
        <h1 className="kcv__title">Certificate not found</h1>
        <p>
          No {brandName} Authorship Certificate exists for the id <code className="kcv__code">{certificateId}</code>.
        </p>
      </section>
    );
  }
  if (check.error) {
    return (
      <section className="kcv kcv--message" role="alert">
        <h1 className="kcv__title">Could not verify certificate</h1>
        <p>{check.error}</p>
      </section>
    );
  }
  if (!check.certificate) {
    return (
      <section className="kcv kcv--loading" aria-busy="true">
        <div className="kcv__skeleton" />
        <div className="kcv__skeleton kcv__skeleton--short" />
        <p>Fetching the public key and validating the cryptographic signature…</p>
      </section>
    );
  }
  return <CertificateView record={check.certificate} result={check.result} documentIdHash={check.documentIdHash} brandName={brandName} />;
}

export function VerifyCertificatePage() {
  const { certificateId = "" } = useParams();
  const brand = useBrand();
  const t = useT();
  const check = useCertificateCheck(certificateId);
  return (
    <div className="kverify">
      <header className="kverify__header">
        <a className="kverify__brand" href={verifierMarketingOrigin()}>
          <img src={brand.assets.logo} alt={brand.name} height={24} />
        </a>
        <span className="kverify__heading">Certificate Verification</span>
        <nav className="kverify__nav">
          <Link to="/login">{t("page.public.log_in")}</Link>
          <Link to={`/register?return_to=${encodeURIComponent(`/verify/${encodeURIComponent(certificateId)}`)}`}>{t("page.public.sign_up")}</Link>
        </nav>
      </header>
      <main className="kverify__main">
        <CertificateCheckBody check={check} certificateId={certificateId} brandName={brand.name} />
      </main>
      <footer className="kverify__footer">{brand.name} · Authorship Certificate verifier · ed25519 signature checked in your browser</footer>
    </div>
  );
}

export default VerifyCertificatePage;
