// The right-panel module "authorship". For the open document: readiness checklist,
// process metrics and verdict, the document's certificates and the way to issue one.
// For a certificate open in the workspace: its signed data and its live signature check.
import { useEffect, useState } from "react";
import { useMatch, useNavigate } from "react-router";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Tabs } from "radix-ui";
import { CheckCircle2, Circle, Copy, ExternalLink, FileDown } from "lucide-react";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { apiErrorCode, apiErrorMessage } from "../../core/api/apiError.ts";
import { showErrorToast } from "../../core/api/errorToast.ts";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { useInterfaceLanguage, useT } from "../../core/i18n/useT.ts";
import { uiStore, useUiStore } from "../../core/ui/uiStore.ts";
import { useEditorStore } from "../../editor/editorStore.ts";
import { Button } from "../../ui/Button.tsx";
import { Tooltip } from "../../ui/overlays.tsx";
import { certificatePdfUrl, isTier } from "../certificates/CertificateView.tsx";
import type { CertificateListItem, CertificateRecord, Tier } from "../certificates/certificateTypes.ts";
import { copyLink, openInNewContext } from "../certificates/copyLink.ts";
import { verifyPageUrl } from "../certificates/publicKeyUrl.ts";
import { useCertificateCheck } from "../certificates/useCertificateCheck.ts";
import {
  changeChecklist,
  fetchChecklist,
  fetchMetrics,
  listCertificates,
  WORK_TYPES,
  type AuthorshipMetrics,
  type Checklist,
  type ChecklistChange,
  type ChecklistItem,
  type WorkType,
} from "./authorshipApi.ts";
import { EnableAuthorshipButton } from "./EnableAuthorshipButton.tsx";
import { IssueCertificateDialog } from "./IssueCertificateDialog.tsx";
import { MetricsView, type MetricsViewData } from "./metricsView.tsx";
import "./authorship.css";

type PanelTab = "certificate" | "checklist";
const TAB_KEY = "kestro-authorship-tab";
const BANNER_KEY = "kestro-authorship-checklist-banner-dismissed";
const NOTE_MAX = 280;

function readTab(): PanelTab {
  try {
    return sessionStorage.getItem(TAB_KEY) === "checklist" ? "checklist" : "certificate";
  } catch {
    return "certificate";
  }
}

function blurFocus() {
  if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
}

/** Readiness shown in the hero: clamped to 0-100 and rounded. */
export function readinessPercent(value: unknown): number {
  const n = typeof value === "number" && Number.isFinite(value) ? value : 0;
  return Math.round(Math.min(100, Math.max(0, n)));
}

/** Why "Generate certificate" is disabled, as a catalogue key; null when it may be issued. */
export function issueBlockedReason(verdict: AuthorshipMetrics["verdict"]): string | null {
  if (verdict?.tier === "red") return "authorship.timeline.disabled_red_tier";
  if (verdict?.surfaceCap === "red") return "authorship.timeline.disabled_surface_cap";
  return null;
}

/** A checklist change with its note: a note of spaces is no note. */
export function checklistItemChange(id: string, checked: boolean, note: string): ChecklistChange {
  const trimmed = note.trim();
  return { item: trimmed ? { id, checked, note: trimmed } : { id, checked } };
}

function useOpenTab(): [PanelTab, (tab: PanelTab) => void] {
  const [tab, setTabState] = useState<PanelTab>(readTab);
  return [
    tab,
    (next) => {
      setTabState(next);
      try {
        sessionStorage.setItem(TAB_KEY, next);
      } catch {
        // Storage refused: the tab holds while the panel is open.
      }
    },
  ];
}

function PanelTabs({ tab, onChange, children }: { tab: PanelTab; onChange: (tab: PanelTab) => void; children: React.ReactNode }) {
  const t = useT();
  return (
    <Tabs.Root value={tab} onValueChange={(v) => onChange(v as PanelTab)}>
      <Tabs.List className="kta__tabs">
        <Tabs.Trigger value="certificate">{t("authorship.tab_certificate")}</Tabs.Trigger>
        <Tabs.Trigger value="checklist">{t("authorship.tab_checklist")}</Tabs.Trigger>
      </Tabs.List>
      {children}
    </Tabs.Root>
  );
}

function Hero({ metric, tone, label, caption, description, stats, control, action }: {
  metric: string;
  tone: "success" | "warning" | "error" | "neutral";
  label: string;
  caption: string;
  description?: string;
  stats?: Array<{ label: string; value: string; tone?: string }>;
  control?: React.ReactNode;
  action?: React.ReactNode;
}) {
  return (
    <section className="kta__hero" aria-label={label}>
      <div className="kta__hero-metric" data-tone={tone}>
        <strong>{metric}</strong>
        <span>{caption}</span>
      </div>
      <div className="kta__hero-text">
        <p className="kta__hero-label">{label}</p>
        {description ? <p className="kta__hero-description">{description}</p> : null}
        {stats && stats.length > 0 ? (
          <dl className="kta__hero-stats">
            {stats.map((s) => (
              <div key={s.label} data-tone={s.tone}>
                <dt>{s.label}</dt>
                <dd>{s.value}</dd>
              </div>
            ))}
          </dl>
        ) : null}
      </div>
      {control ? <div className="kta__hero-control">{control}</div> : null}
      {action ? <div className="kta__hero-action">{action}</div> : null}
    </section>
  );
}

function TierBadge({ item }: { item: Pick<CertificateListItem, "isSample" | "revokedAt" | "tier" | "score"> }) {
  const t = useT();
  if (item.isSample) return <span className="kcerts__badge" data-kind="sample">{t("certificates.badge_sample")}</span>;
  if (item.revokedAt) return <span className="kcerts__badge" data-kind="revoked">{t("certificates.badge_revoked")}</span>;
  return <span className="kcerts__badge" data-tier={item.tier ?? undefined}>{item.score ?? "—"}/100</span>;
}

function copyVerifyLink(t: ReturnType<typeof useT>, certificateId: string) {
  void copyLink(verifyPageUrl(certificateId), { title: t("certificates.toast_copied_title"), message: t("certificates.toast_copied_msg") }, t("certificates.toast_copy_failed_title"));
}

function DocumentCertificates({ documentId }: { documentId: string }) {
  const t = useT();
  const language = useInterfaceLanguage();
  const navigate = useNavigate();
  const list = useQuery({
    queryKey: queryKeys.authorship.documentCertificates(documentId),
    queryFn: ({ signal }) => listCertificates(documentId, signal),
    staleTime: 0,
  });
  const items = list.data ?? [];
  if (items.length === 0) return null;
  return (
    <section>
      <h3 className="kta__heading">{t("authorship.timeline.doc_certs_heading", { count: items.length })}</h3>
      <ul className="kta__certs">
        {items.map((c) => (
          <li key={c.certificateId}>
            <button type="button" className="kta__cert" onClick={() => navigate(`/certificates/${encodeURIComponent(c.certificateId)}`)}>
              <TierBadge item={c} />
              <span>{t("authorship.timeline.issued", { date: new Date(c.issuedAt).toLocaleDateString(language, { month: "short", day: "numeric", year: "numeric" }) })}</span>
            </button>
            <Tooltip label={t("authorship.timeline.copy_verify_aria")}>
              <button type="button" className="kta__icon" aria-label={t("authorship.timeline.copy_verify_aria")} onClick={() => copyVerifyLink(t, c.certificateId)}>
                <Copy size={14} aria-hidden="true" />
              </button>
            </Tooltip>
          </li>
        ))}
      </ul>
    </section>
  );
}

function metricsViewOf(m: AuthorshipMetrics): MetricsViewData {
  return { ...m, hasEvents: m.totalEvents > 0, surfacesUsed: m.verdict?.surfacesUsed };
}

function certificateMetricsView(record: CertificateRecord): MetricsViewData {
  const p = record.payload;
  const m = p.metrics ?? {};
  return {
    ...m,
    firstEdit: p.period?.firstEdit ?? null,
    lastEdit: p.period?.lastEdit ?? null,
    verdict: p.verdict ? { ...p.verdict, surfacesUsed: p.surfacesUsed } : null,
    surfacesUsed: p.surfacesUsed,
    preexistingChars: p.preexistingChars,
    hasEvents: true,
  };
}

function ChecklistItemRow({ item, documentId, save }: { item: ChecklistItem; documentId: string; save: (change: ChecklistChange) => void }) {
  const t = useT();
  const verified = item.status === "auto_satisfied";
  const ticked = item.status === "user_checked";
  const tickable = item.kind === "manual" || item.kind === "hybrid";
  const [note, setNote] = useState(item.note ?? "");
  useEffect(() => setNote(item.note ?? ""), [item.note, documentId]);
  const shortcut =
    item.id === "core.own_words"
      ? { module: "paraphrase", key: "authorship.checklist.action_paraphrase" }
      : item.id === "core.find_sources" || item.id === "core.cite_sources"
        ? { module: "plagiarism", key: "authorship.checklist.action_citations" }
        : null;
  return (
    <li className="kta__item" data-status={item.status}>
      <span className="kta__item-mark">
        {verified ? (
          <Tooltip label={t("authorship.checklist.verified_hint")}>
            <CheckCircle2 size={18} className="kta__verified" aria-label={t("authorship.checklist.status_verified")} />
          </Tooltip>
        ) : tickable ? (
          <input type="checkbox" checked={ticked} aria-label={item.label} onChange={(e) => save(checklistItemChange(item.id, e.target.checked, note))} />
        ) : (
          <Circle size={18} aria-hidden="true" />
        )}
      </span>
      <div className="kta__item-body">
        <span className="kta__item-label">
          {item.label}
          {verified ? <span className="kta__pill" data-tone="success">{t("authorship.checklist.status_verified")}</span> : null}
          {ticked ? (
            <Tooltip label={t("authorship.checklist.attested_hint")}>
              <span className="kta__pill">{t("authorship.checklist.status_attested")}</span>
            </Tooltip>
          ) : null}
        </span>
        {item.help ? <span className="kta__item-help">{item.help}</span> : null}
        {ticked && tickable ? (
          <input
            className="kta__note"
            value={note}
            maxLength={NOTE_MAX}
            placeholder={t("authorship.checklist.note_placeholder")}
            onChange={(e) => setNote(e.target.value.slice(0, NOTE_MAX))}
            onBlur={() => {
              if (note.trim() !== (item.note ?? "").trim()) save(checklistItemChange(item.id, true, note));
            }}
          />
        ) : null}
        {!verified && !ticked && shortcut ? (
          <button type="button" className="kta__link" onClick={() => uiStore.getState().setRightPanel(shortcut.module)}>
            {t(shortcut.key)}
          </button>
        ) : null}
      </div>
    </li>
  );
}

function ChecklistTab({ documentId, checklist, failed, save }: { documentId: string; checklist: Checklist | undefined; failed: boolean; save: (c: ChecklistChange) => void }) {
  const t = useT();
  const [bannerHidden, setBannerHidden] = useState(() => {
    try {
      return localStorage.getItem(BANNER_KEY) === "1";
    } catch {
      return false;
    }
  });
  if (failed) return <p className="kta__empty">{t("authorship.checklist.error")}</p>;
  if (!checklist) return <p className="kta__empty">{t("common.loading")}</p>;
  const core = checklist.items.filter((i) => i.group === "core");
  const type = checklist.items.filter((i) => i.group === "type");
  return (
    <div className="kta__checklist">
      {!bannerHidden ? (
        <p className="kta__banner">
          {t("authorship.checklist.banner")}
          <button
            type="button"
            className="kta__link"
            onClick={() => {
              setBannerHidden(true);
              try {
                localStorage.setItem(BANNER_KEY, "1");
              } catch {
                // Hidden for this visit only.
              }
            }}
          >
            {t("authorship.checklist.banner_dismiss")}
          </button>
        </p>
      ) : null}
      <h3 className="kta__heading">{t("authorship.checklist.group_core")}</h3>
      <ul className="kta__items">
        {core.map((item) => (
          <ChecklistItemRow key={item.id} item={item} documentId={documentId} save={save} />
        ))}
      </ul>
      {type.length > 0 ? (
        <>
          <h3 className="kta__heading">{t("authorship.checklist.group_type")}</h3>
          <ul className="kta__items">
            {type.map((item) => (
              <ChecklistItemRow key={item.id} item={item} documentId={documentId} save={save} />
            ))}
          </ul>
        </>
      ) : null}
    </div>
  );
}

function DocumentPanel({ documentId }: { documentId: string }) {
  const t = useT();
  const queryClient = useQueryClient();
  const recording = useEditorStore((s) => s.authorshipEnabled);
  const [tab, setTab] = useOpenTab();
  const [issuing, setIssuing] = useState(false);
  const metrics = useQuery({
    queryKey: queryKeys.authorship.metrics(documentId),
    queryFn: ({ signal }) => fetchMetrics(documentId, signal),
    enabled: recording,
    staleTime: 0,
    refetchOnMount: "always",
  });
  const checklist = useQuery({
    queryKey: queryKeys.authorship.checklist(documentId),
    queryFn: ({ signal }) => fetchChecklist(documentId, signal),
    staleTime: 0,
  });
  const save = (change: ChecklistChange) => {
    changeChecklist(documentId, change)
      .then((next) => queryClient.setQueryData(queryKeys.authorship.checklist(documentId), next))
      .catch(() => showErrorToast({ message: t("authorship.checklist.save_error") }));
  };

  const data = metrics.data;
  const verdict = data?.verdict ?? null;
  const blocked = issueBlockedReason(verdict);
  const action = !recording ? (
    <EnableAuthorshipButton onEnabled={() => void queryClient.invalidateQueries({ queryKey: queryKeys.authorship.metrics(documentId) })} />
  ) : data && data.totalEvents > 0 ? (
    <Tooltip label={blocked ? t(blocked) : t("authorship.timeline.generate_certificate")}>
      <span>
        <Button
          variant="brand"
          size="sm"
          disabled={blocked !== null}
          onClick={() => {
            blurFocus();
            setIssuing(true);
          }}
        >
          {t("authorship.timeline.generate_certificate")}
        </Button>
      </span>
    </Tooltip>
  ) : null;

  const list = checklist.data;
  const percent = readinessPercent(list?.readiness.percent);
  const hero = list ? (
    <Hero
      metric={`${percent}%`}
      tone={percent === 100 ? "success" : "warning"}
      label={t("authorship.checklist.readiness")}
      caption={t("authorship.hero.caption")}
      stats={[
        {
          label: t("authorship.hero.stat_core"),
          value: `${list.readiness.coreDone}/${list.readiness.coreTotal}`,
          tone: list.readiness.coreDone >= list.readiness.coreTotal ? "success" : undefined,
        },
        ...(list.readiness.typeTotal > 0 ? [{ label: t("authorship.hero.stat_type"), value: `${list.readiness.typeDone}/${list.readiness.typeTotal}` }] : []),
      ]}
      control={
        list.workTypeFromTemplate ? (
          <span className="kta__pill">{t(`authorship.checklist.worktype_${list.workType}`)}</span>
        ) : (
          <label className="kta__worktype">
            <span>{t("authorship.checklist.what_writing")}</span>
            <select value={list.workType} onChange={(e) => save({ workType: e.target.value as WorkType })}>
              {WORK_TYPES.map((w) => (
                <option key={w} value={w}>
                  {t(`authorship.checklist.worktype_${w}`)}
                </option>
              ))}
            </select>
          </label>
        )
      }
      action={action}
    />
  ) : (
    <Hero
      metric="—"
      tone="neutral"
      label={t("authorship.checklist.readiness")}
      caption={t("authorship.hero.caption")}
      description={checklist.isError ? t("authorship.checklist.error") : t("authorship.hero.description")}
      action={action}
    />
  );

  const loadError = metrics.error ? (apiErrorMessage(metrics.error) ?? (metrics.error instanceof Error ? metrics.error.message : "")) : null;
  const optIn = loadError !== null && (/AUTHORSHIP_NOT_ENABLED|protection/i.test(loadError) || apiErrorCode(metrics.error) === "AUTHORSHIP_NOT_ENABLED");
  return (
    <div className="kta">
      {hero}
      <PanelTabs tab={tab} onChange={setTab}>
        <Tabs.Content value="certificate" className="kta__tab">
          {!recording ? (
            <p className="kta__empty">{t("authorship.timeline.recording_off")}</p>
          ) : metrics.isPending ? (
            <p className="kta__empty">{t("authorship.timeline.loading")}</p>
          ) : loadError !== null ? (
            <p className="kta__empty">{optIn ? t("authorship.timeline.optin_hint") : loadError || t("authorship.timeline.load_error")}</p>
          ) : data ? (
            <MetricsView data={metricsViewOf(data)} />
          ) : null}
          <DocumentCertificates documentId={documentId} />
        </Tabs.Content>
        <Tabs.Content value="checklist" className="kta__tab">
          <ChecklistTab documentId={documentId} checklist={list} failed={checklist.isError} save={save} />
        </Tabs.Content>
      </PanelTabs>
      <IssueCertificateDialog open={issuing} onOpenChange={setIssuing} documentId={documentId} currentTier={isTier(verdict?.tier) ? (verdict!.tier as Tier) : null} />
    </div>
  );
}

function CertificatePanel({ certificateId }: { certificateId: string }) {
  const t = useT();
  const brand = useBrand();
  const [tab, setTab] = useOpenTab();
  const check = useCertificateCheck(certificateId);
  const record = check.certificate;
  if (!record) return <p className="kta__empty">{check.error && check.error !== "NOT_FOUND" ? check.error : t("common.loading")}</p>;
  const p = record.payload;
  const tier = isTier(p.verdict?.tier) ? p.verdict!.tier! : null;
  const status = record.isSample ? (
    t("authorship.timeline.sample_unsigned")
  ) : record.revokedAt ? (
    `✗ ${t("authorship.timeline.revoked_on", { date: new Date(record.revokedAt).toLocaleDateString() })}${record.revokedReason ? ` — ${record.revokedReason}` : ""}`
  ) : !check.result ? (
    t("authorship.timeline.verifying_signature")
  ) : check.result.status === "valid" ? (
    `✓ ${t("authorship.timeline.signature_verified")}`
  ) : (
    `✗ ${t("authorship.timeline.signature_failed", { status: check.result.status })}`
  );
  const valid = check.result?.status === "valid" && !record.revokedAt && !record.isSample;
  const checklistItems = p.checklist?.items ?? [];
  return (
    <div className="kta">
      <Hero
        metric={String(p.verdict?.score ?? "—")}
        tone={tier === "green" ? "success" : tier === "yellow" ? "warning" : tier === "red" ? "error" : "neutral"}
        label={t("authorship.hero.signed_score_label")}
        caption={t("authorship.hero.signed_caption")}
        description={t("authorship.hero.cert_description", { brand: brand.name })}
        stats={p.checklist ? [{ label: t("authorship.hero.stat_core"), value: `${p.checklist.coreDone ?? 0}/${p.checklist.coreTotal ?? 0}` }] : []}
        action={
          <div className="kta__hero-buttons">
            {!record.revokedAt && !record.isSample ? (
              <Button variant="outline" size="sm" leadingIcon={<FileDown size={14} />} onClick={() => openInNewContext(certificatePdfUrl(certificateId))}>
                {t("certificates.download_pdf")}
              </Button>
            ) : null}
            <Button variant="outline" size="sm" leadingIcon={<ExternalLink size={14} />} onClick={() => openInNewContext(verifyPageUrl(certificateId))}>
              {t("authorship.timeline.verify_page")}
            </Button>
            <Tooltip label={t("authorship.timeline.copy_verify_aria")}>
              <button type="button" className="kta__icon" aria-label={t("authorship.timeline.copy_verify_aria")} onClick={() => copyVerifyLink(t, certificateId)}>
                <Copy size={14} aria-hidden="true" />
              </button>
            </Tooltip>
          </div>
        }
      />
      <PanelTabs tab={tab} onChange={setTab}>
        <Tabs.Content value="certificate" className="kta__tab">
          <p className="kta__signature" data-valid={valid ? "" : undefined} role="status">
            {status}
          </p>
          <MetricsView data={certificateMetricsView(record)} />
        </Tabs.Content>
        <Tabs.Content value="checklist" className="kta__tab">
          {checklistItems.length === 0 ? (
            <p className="kta__empty">{t("authorship.timeline.checklist_none")}</p>
          ) : (
            <>
              <h3 className="kta__heading">{t("authorship.timeline.checklist_heading")}</h3>
              <ul className="kta__items">
                {checklistItems.map((item) => (
                  <li key={item.id} className="kta__item">
                    <span className="kta__pill" data-tone={item.trust === "signed" ? "success" : undefined}>
                      {t(item.trust === "signed" ? "authorship.timeline.checklist_verified" : "authorship.timeline.checklist_attested")}
                    </span>
                    <div className="kta__item-body">
                      <span className="kta__item-label">{item.label}</span>
                      {item.evidence ? <span className="kta__item-help">{item.evidence}</span> : null}
                      {item.note ? <q className="kta__item-help">{item.note}</q> : null}
                    </div>
                  </li>
                ))}
              </ul>
              <p className="kta__item-help">{t("authorship.timeline.checklist_footnote")}</p>
            </>
          )}
        </Tabs.Content>
      </PanelTabs>
    </div>
  );
}

export function ProcessTimelinePanel() {
  const t = useT();
  const surface = useUiStore((s) => s.activeSurface);
  const certificateMatch = useMatch("/certificates/:certificateId");
  const documentId = useEditorStore((s) => s.documentId);
  if (surface?.kind === "certificates" && certificateMatch?.params.certificateId) {
    return <CertificatePanel certificateId={certificateMatch.params.certificateId} />;
  }
  if (!documentId) return <p className="kta__empty">{t("authorship.timeline.no_document")}</p>;
  return <DocumentPanel key={documentId} documentId={documentId} />;
}

export default ProcessTimelinePanel;
