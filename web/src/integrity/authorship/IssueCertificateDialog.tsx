// Issues a certificate for the open document and hands the writer its link. The dialog
// texts match the certificate itself (fixed English, whatever the interface language),
// since they describe what a reader of the certificate will see.
import { useEffect, useState } from "react";
import { Dialog } from "radix-ui";
import { useQueryClient } from "@tanstack/react-query";
import { Check, Link2, ShieldCheck, UserX } from "lucide-react";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { isApiError } from "../../core/api/apiError.ts";
import { showErrorToast } from "../../core/api/errorToast.ts";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { useT } from "../../core/i18n/useT.ts";
import { useBlockingOverlay } from "../../ui/blockingOverlays.ts";
import { Button } from "../../ui/Button.tsx";
import type { CertificateRecord, Tier } from "../certificates/certificateTypes.ts";
import { certificatePdfUrl } from "../certificates/CertificateView.tsx";
import { openInNewContext } from "../certificates/copyLink.ts";
import { verificationUrl } from "../certificates/publicKeyUrl.ts";
import { issueCertificate } from "./authorshipApi.ts";

const TIER_NAME: Record<Tier, string> = { green: "Primarily original", yellow: "Composed with AI assistance", red: "AI-heavy — self-view only" };

/** What the failure box says: the server's own words first, then the error's. */
export function issueFailureMessage(error: unknown, fallback: string): string {
  if (isApiError(error)) {
    const body = error.body as { error?: { message?: unknown } | string; message?: unknown } | undefined;
    if (body && typeof body.error === "object" && typeof body.error?.message === "string" && body.error.message) return body.error.message;
    if (body && typeof body.message === "string" && body.message) return body.message;
  }
  return error instanceof Error && error.message ? error.message : fallback;
}

function BlockWhileOpen({ open }: { open: boolean }) {
  useBlockingOverlay(open);
  return null;
}

export function IssueCertificateDialog({
  open,
  onOpenChange,
  documentId,
  currentTier,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  documentId: string;
  currentTier: Tier | null;
}) {
  const t = useT();
  const brand = useBrand();
  const queryClient = useQueryClient();
  const [includeChecklist, setIncludeChecklist] = useState(false);
  const [pending, setPending] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [issued, setIssued] = useState<CertificateRecord | null>(null);
  const [copied, setCopied] = useState(false);

  useEffect(() => {
    if (!open) return;
    setIncludeChecklist(false);
    setPending(false);
    setFailure(null);
    setIssued(null);
    setCopied(false);
  }, [open]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);

  const issue = async () => {
    setPending(true);
    setFailure(null);
    try {
      const record = await issueCertificate(documentId, includeChecklist);
      void queryClient.invalidateQueries({ queryKey: queryKeys.authorship.certificates });
      setIssued(record);
    } catch (error) {
      setFailure(issueFailureMessage(error, t("authorship.certificate.issue_failed")));
    } finally {
      setPending(false);
    }
  };

  const certificateId = issued?.payload.certificateId ?? "";
  const link = issued ? verificationUrl(issued.payload.verificationUrl, certificateId) : "";

  return (
    <Dialog.Root open={open} onOpenChange={(next) => (pending ? undefined : onOpenChange(next))}>
      <BlockWhileOpen open={open} />
      <Dialog.Portal>
        <Dialog.Overlay className="k-dialog-backdrop kta-dialog__backdrop" />
        <Dialog.Content className="k-dialog kta-dialog">
          {!issued ? (
            <>
              <Dialog.Title className="k-dialog__title">Generate Authorship Certificate</Dialog.Title>
              <Dialog.Description className="k-dialog__description">
                A cryptographically signed snapshot of your editing process for this document.
              </Dialog.Description>
              <p className="kta-dialog__lead">The certificate will be a signed snapshot of:</p>
              <ul className="kta-dialog__list">
                <li>Editing period (first → last edit timestamps)</li>
                <li>Behavioral metrics — characters typed, sessions, AI ratio, paste ratio</li>
                <li>Verdict tier and process-fidelity score</li>
                <li>SHA-256 of your email (raw email never embedded)</li>
              </ul>
              {currentTier ? (
                <p className="kta-dialog__verdict" data-tier={currentTier}>
                  Current verdict: <strong>{TIER_NAME[currentTier]}</strong>
                  {currentTier === "red" ? <span> — Cannot be issued</span> : null}
                </p>
              ) : null}
              <label className="kta-dialog__check">
                <input type="checkbox" checked={includeChecklist} onChange={(e) => setIncludeChecklist(e.target.checked)} />
                <span>
                  Include my authorship practices — a checklist of which authorship acts you performed. Verified items are signed; the rest are labelled as
                  your own declarations. It doesn&apos;t change the verdict.
                </span>
              </label>
              <p className="kta-dialog__note">Issuing an Authorship Certificate is unlimited on every plan, Free included.</p>
              {failure ? (
                <p className="kta-dialog__error" role="alert">
                  {failure}
                </p>
              ) : null}
              <div className="k-dialog__actions">
                <Button variant="ghost" disabled={pending} onClick={() => onOpenChange(false)}>
                  Cancel
                </Button>
                <Button variant="brand" disabled={pending || currentTier === "red"} onClick={() => void issue()}>
                  {pending ? "Issuing…" : "Issue certificate"}
                </Button>
              </div>
            </>
          ) : (
            <>
              <p className="kta-dialog__eyebrow">Certificate issued</p>
              <Dialog.Title className="k-dialog__title">Your certificate is ready to share</Dialog.Title>
              <Dialog.Description className="k-dialog__description">
                It shows how this document was written. Anyone can check it with one link, no {brand.name} account needed, and checking is free.
              </Dialog.Description>
              <ul className="kta-dialog__marks">
                <li>
                  <ShieldCheck size={14} aria-hidden="true" /> Signed record
                </li>
                <li>
                  <Check size={14} aria-hidden="true" /> Verify in seconds
                </li>
                <li>
                  <UserX size={14} aria-hidden="true" /> No account needed
                </li>
              </ul>
              <label className="kta-dialog__field">
                <span>Verification link</span>
                <span className="kta-dialog__link">
                  <input readOnly value={link} onFocus={(e) => e.target.select()} />
                  <Button
                    variant="outline"
                    size="sm"
                    leadingIcon={<Link2 size={14} />}
                    onClick={() => {
                      const copy = navigator.clipboard?.writeText ? navigator.clipboard.writeText(link) : Promise.reject(new Error("no clipboard"));
                      copy.then(
                        () => setCopied(true),
                        () => showErrorToast({ title: t("certificates.toast_copy_failed_title"), message: link }),
                      );
                    }}
                  >
                    {copied ? "Copied" : "Copy link"}
                  </Button>
                </span>
              </label>
              <p className="kta-dialog__id">
                Certificate ID <code>{certificateId}</code>
              </p>
              <div className="kta-dialog__buttons">
                {/* The PDF viewer shows the certificate here once it exists; meanwhile the PDF opens in its own tab. */}
                <Button variant="outline" size="sm" onClick={() => openInNewContext(certificatePdfUrl(certificateId))}>
                  Open PDF
                </Button>
                <Button variant="outline" size="sm" asChild>
                  <a href={certificatePdfUrl(certificateId)} download>
                    Download PDF
                  </a>
                </Button>
                <Button variant="outline" size="sm" onClick={() => openInNewContext(link)}>
                  Open verification page
                </Button>
              </div>
              <p className="kta-dialog__note">Attach the link or the PDF when you submit your work.</p>
              <div className="k-dialog__actions">
                <Button variant="brand" onClick={() => onOpenChange(false)}>
                  Done
                </Button>
              </div>
            </>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
