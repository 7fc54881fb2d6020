// The certificate as a verifier reads it: its live signature state, the signed record
// and how to check it further. A verification record reads the same for everyone who is
// sent the link, whatever their interface language, so its texts are fixed English.
import type { ReactNode } from "react";
import { API_BASE, joinApiUrl } from "../../core/api/apiBase.ts";
import { safeKeyBundleUrl } from "./publicKeyUrl.ts";
import type { CertificateRecord, Tier, VerificationResult } from "./certificateTypes.ts";
import "./certificates.css";

const TIER_LABEL: Record<Tier, string> = {
  green: "Primarily original",
  yellow: "Composed with AI assistance",
  red: "AI-heavy — self-view only",
};

const numberFormat = new Intl.NumberFormat("en-US");

export function formatNumber(value: unknown): string {
  return typeof value === "number" && Number.isFinite(value) ? numberFormat.format(value) : "—";
}

export function formatDate(value: unknown): string {
  if (typeof value !== "string") return "—";
  const at = new Date(value);
  return Number.isNaN(at.getTime()) ? "—" : at.toLocaleDateString("en-US", { month: "short", day: "numeric", year: "numeric" });
}

/** Minutes rounded: "<m> min", "<h> h" or "<h> h <m> min". */
export function formatDuration(ms: unknown): string {
  const minutes = typeof ms === "number" && Number.isFinite(ms) ? Math.round(ms / 60_000) : 0;
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  if (h === 0) return `${m} min`;
  return m === 0 ? `${h} h` : `${h} h ${m} min`;
}

export function percent(ratio: unknown): string {
  return typeof ratio === "number" && Number.isFinite(ratio) ? `${Math.round(ratio * 100)}%` : "—";
}

export function certificatePdfUrl(certificateId: string): string {
  return joinApiUrl(API_BASE, `/v1/certificates/${encodeURIComponent(certificateId)}/pdf`);
}

export function isTier(value: unknown): value is Tier {
  return value === "green" || value === "yellow" || value === "red";
}

export function tierLabel(tier: unknown): string {
  return isTier(tier) ? TIER_LABEL[tier] : "—";
}

/** "sha256(<first 12>…<last 4>)" of a hex digest; the text itself where hashing failed. */
export function shortHash(hex: string | null, fallback: string, tail = true): string {
  if (!hex) return fallback;
  return tail ? `sha256(${hex.slice(0, 12)}…${hex.slice(-4)})` : `sha256(${hex.slice(0, 12)}…)`;
}

type BannerTone = "success" | "warning" | "error" | "neutral";

function banner(record: CertificateRecord, result: VerificationResult | null): { tone: BannerTone; title: string; lines: string[] } | null {
  if (record.isSample) {
    return {
      tone: "neutral",
      title: "Sample — demonstration only",
      lines: [
        "Kestro created this certificate as an example. It is not signed and does not attest that anyone wrote this document. Issue your own certificate from a document you write.",
      ],
    };
  }
  if (record.revokedAt) {
    return {
      tone: "error",
      title: "✗ Certificate Revoked",
      lines: [
        "(signature remains valid below)",
        `This certificate was revoked on ${formatDate(record.revokedAt)}.`,
        ...(record.revokedReason ? [`Reason: ${record.revokedReason}`] : []),
      ],
    };
  }
  return result ? statusBanner(result) : null;
}

function statusBanner(result: VerificationResult): { tone: BannerTone; title: string; lines: string[] } {
  switch (result.status) {
    case "valid":
      return { tone: "success", title: "✓ Signature verified — payload authentic to Kestro signing key", lines: [] };
    case "fetch_failed":
      return { tone: "warning", title: "⚠ Could not fetch public key — verification skipped", lines: result.detail ? [result.detail] : [] };
    case "unknown_key":
      return { tone: "error", title: "✗ Signing key not found in published bundle", lines: result.detail ? [result.detail] : [] };
    case "unsupported_payload_version":
      return { tone: "warning", title: "⚠ Payload version newer than this verifier supports", lines: [] };
    default:
      return { tone: "error", title: "✗ Signature INVALID — do not trust this certificate", lines: result.detail ? [result.detail] : [] };
  }
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="kcv__row">
      <dt>{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

export function CertificateView({
  record,
  result,
  documentIdHash,
  brandName = "Kestro",
}: {
  record: CertificateRecord;
  /** The live signature check; null while it runs. */
  result: VerificationResult | null;
  documentIdHash: string | null;
  brandName?: string;
}) {
  const p = record.payload;
  const m = p.metrics ?? {};
  const verdict = p.verdict ?? {};
  const top = banner(record, result);
  const revokedStatus = record.revokedAt && !record.isSample && result ? statusBanner(result) : null;
  const id = p.certificateId ?? "";
  const checklistItems = p.checklist?.items ?? [];
  const preexisting = typeof p.preexistingChars === "number" ? p.preexistingChars : 0;
  const aiAssisted = m.aiRatio ?? 0;
  return (
    <article className="kcv" aria-busy={result === null && !record.isSample}>
      {top ? (
        <section className="kcv__banner" data-tone={top.tone} role="status">
          <strong>{top.title.replace("Kestro", brandName)}</strong>
          {top.lines.map((line) => (
            <p key={line}>{line.replace("Kestro", brandName)}</p>
          ))}
        </section>
      ) : (
        <section className="kcv__banner" data-tone="neutral" role="status">
          <strong>Verifying signature…</strong>
        </section>
      )}
      {revokedStatus ? (
        <p className="kcv__status-line" data-tone={revokedStatus.tone}>
          {revokedStatus.title.replace("Kestro", brandName)}
        </p>
      ) : null}

      <header className="kcv__head">
        <p className="kcv__eyebrow">Authorship Verification Record</p>
        <h1 className="kcv__title">{p.documentTitle || "—"}</h1>
        <p className="kcv__period">
          {formatDate(p.period?.firstEdit)} — {formatDate(p.period?.lastEdit)}
        </p>
        <p className="kcv__score" data-tier={isTier(verdict.tier) ? verdict.tier : undefined}>
          <span>Score: {formatNumber(verdict.score)} / 100</span>
          <span className="kcv__tier">{tierLabel(verdict.tier)}</span>
        </p>
      </header>

      <section className="kcv__section">
        <h2>Document identification</h2>
        <dl className="kcv__rows">
          <Row label="Document id">{shortHash(documentIdHash, p.documentId ?? "—")}</Row>
          {p.contentHash ? <Row label="SHA-256 of content"><code className="kcv__code">{p.contentHash}</code></Row> : null}
          {typeof p.contentLength === "number" ? <Row label="Content length">{formatNumber(p.contentLength)} chars</Row> : null}
          {p.authorDisplayName ? <Row label="Author">{p.authorDisplayName}</Row> : null}
          {p.verifiedEmailDomain ? <Row label="Verified email domain">{p.verifiedEmailDomain}</Row> : null}
          {p.emailHash ? <Row label="Verified author">{shortHash(p.emailHash, p.emailHash, false)}</Row> : null}
          <Row label="Process-fidelity score">{formatNumber(verdict.score)} / 100</Row>
          <Row label="Surfaces">{p.surfacesUsed && p.surfacesUsed.length > 0 ? p.surfacesUsed.join(", ") : "—"}</Row>
        </dl>
        {p.contentHash ? (
          <p className="kcv__hint">
            To confirm this certificate covers a specific text, compute SHA-256 of the original document content and match against the value above.
          </p>
        ) : null}
      </section>

      <section className="kcv__section">
        <h2>Table 1. In-App Keystroke &amp; Telemetry Measurements</h2>
        <p className="kcv__caption">Continuous Real-Time Capture</p>
        <table className="kcv__table">
          <thead>
            <tr>
              <th scope="col">Metric</th>
              <th scope="col">Observed Value</th>
              <th scope="col">Significance</th>
            </tr>
          </thead>
          <tbody>
            <tr>
              <td>Active Writing Duration</td>
              <td>{formatDuration(m.totalActiveTimeMs)}</td>
              <td>Sustained active focus in editor surface</td>
            </tr>
            <tr>
              <td>Total Characters Typed</td>
              <td>{formatNumber(m.totalKeystrokes)} chars</td>
              <td>Direct manual keyboard entry recorded</td>
            </tr>
            <tr>
              <td>Median Typing Velocity</td>
              <td>{typeof m.typingSpeedMedian === "number" ? `${formatNumber(m.typingSpeedMedian)} cpm` : "—"}</td>
              <td>Natural human keystroke timing variance</td>
            </tr>
            <tr>
              <td>Editing Sessions</td>
              <td>{formatNumber(m.totalSessions)} sessions</td>
              <td>Iterative composition across working periods</td>
            </tr>
            {typeof m.generationRatio === "number" ? (
              <tr>
                <td>AI-Generated Content</td>
                <td>{percent(m.generationRatio)}</td>
                <td>{m.generationRatio === 0 ? "Zero AI-generated passages inserted" : "Portion generated by AI"}</td>
              </tr>
            ) : null}
            <tr>
              <td>AI-Assisted Content (Total)</td>
              <td>{percent(aiAssisted)}</td>
              <td>{aiAssisted === 0 ? "No automated suggestions or rewrites applied" : "AI suggestions or rewrites recorded"}</td>
            </tr>
            <tr>
              <td>External Clipboard Pastes</td>
              <td>
                {formatNumber(m.externalPasteCount ?? 0)} pastes ({percent(m.pasteRatio ?? 0)})
              </td>
              <td>{(m.externalPasteCount ?? 0) === 0 ? "No external clipboard pastes recorded" : "Clipboard content inserted"}</td>
            </tr>
          </tbody>
        </table>
      </section>

      {verdict.reasons && verdict.reasons.length > 0 ? (
        <section className="kcv__section">
          <h2>What this means</h2>
          <ul className="kcv__reasons">
            {verdict.reasons.map((r, i) => (
              <li key={`${r.code ?? ""}-${i}`}>{r.message}</li>
            ))}
          </ul>
        </section>
      ) : null}

      {checklistItems.length > 0 ? (
        <section className="kcv__section">
          <h2>
            Authorship practices ({formatNumber(p.checklist?.coreDone ?? 0)}/{formatNumber(p.checklist?.coreTotal ?? 0)} core)
          </h2>
          <ul className="kcv__checklist">
            {checklistItems.map((item) => (
              <li key={item.id}>
                <span className="kcv__badge" data-trust={item.trust}>
                  {item.trust === "signed" ? "Verified" : "Attested"}
                </span>
                <span className="kcv__item-label">{item.label}</span>
                {item.evidence ? <span className="kcv__evidence">{item.evidence}</span> : null}
                {item.note ? <q className="kcv__note">{item.note}</q> : null}
              </li>
            ))}
          </ul>
          <p className="kcv__hint">
            “Verified” items are backed by the signed editing record; “Attested” items are the author’s own declarations and are not cryptographically verified.
            {p.historyIncomplete ? " Part of this document was not recorded: these items describe the recorded edits only, not the whole text." : ""}
          </p>
        </section>
      ) : null}

      {preexisting > 0 ? (
        <section className="kcv__section">
          <p>
            <strong>Recording coverage.</strong>{" "}
            {formatNumber(p.recordedChars ?? 0)} characters were recorded and verified; {formatNumber(preexisting)} were already in the document when recording
            began and are not part of this certificate
            {p.historyIncomplete ? " — a material share, so this certificate covers only part of the document’s history" : ""}.
          </p>
        </section>
      ) : null}

      <section className="kcv__section kcv__actions">
        {!record.revokedAt && id ? (
          <a className="kcv__button kcv__button--primary" href={certificatePdfUrl(id)} target="_blank" rel="noopener noreferrer">
            Download PDF
          </a>
        ) : null}
        <a className="kcv__button" href={safeKeyBundleUrl(p.publicKeyUrl)} target="_blank" rel="noopener noreferrer">
          View {brandName} public key
        </a>
      </section>
      {p.disclaimer ? <p className="kcv__hint">{p.disclaimer}</p> : null}
      <p className="kcv__hint">
        Revocation is checked live — this page reflects the certificate&apos;s current status. A downloaded PDF shows the status as of its download time.
      </p>
      <dl className="kcv__rows kcv__rows--meta">
        <Row label="Certificate id">
          <code className="kcv__code">{id || "—"}</code>
        </Row>
        <Row label="Signing key id">
          <code className="kcv__code">{record.signingKeyId || "—"}</code>
        </Row>
        <Row label="Issued at">{typeof p.issuedAt === "string" ? p.issuedAt : "—"}</Row>
      </dl>
    </article>
  );
}
