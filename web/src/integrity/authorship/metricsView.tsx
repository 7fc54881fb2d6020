// The process metrics and verdict, for the open document (from the server's metrics)
// and for a certificate (from its signed payload): one view, two sources.
import { useT, useInterfaceLanguage } from "../../core/i18n/useT.ts";
import type { Tier } from "../certificates/certificateTypes.ts";
import { formatDuration, isTier } from "../certificates/CertificateView.tsx";

export interface MetricsViewData {
  totalKeystrokes?: number;
  totalSessions?: number;
  totalActiveTimeMs?: number;
  typingSpeedMedian?: number | null;
  aiRatio?: number;
  externalPasteCount?: number;
  firstEdit?: string | null;
  lastEdit?: string | null;
  verdict: { tier?: Tier; score?: number; surfaceCap?: Tier; surfacesUsed?: string[]; reasons?: Array<{ code?: string; severity?: string; message?: string }> } | null;
  surfacesUsed?: string[];
  preexistingChars?: number;
  hasEvents: boolean;
}

export const MAX_REASONS = 6;

const TIER_KEY: Record<Tier, string> = {
  green: "authorship.timeline.tier_green",
  yellow: "authorship.timeline.tier_yellow",
  red: "authorship.timeline.tier_red",
};

const SEVERITY_TONE: Record<string, string> = { info: "success", warn: "warning", fail: "error" };

export function MetricsView({ data }: { data: MetricsViewData }) {
  const t = useT();
  const language = useInterfaceLanguage();
  const number = (n: unknown) => (typeof n === "number" && Number.isFinite(n) ? n.toLocaleString(language) : "—");
  const date = (s: string | null | undefined) => {
    const at = s ? new Date(s) : null;
    return at && !Number.isNaN(at.getTime()) ? at.toLocaleDateString(language, { month: "short", day: "numeric", year: "numeric" }) : null;
  };
  const verdict = data.verdict;
  if (!data.hasEvents || !verdict) {
    const preexisting = data.preexistingChars ?? 0;
    return (
      <p className="kta__empty">
        {preexisting > 0 ? t("authorship.timeline.empty_preexisting", { count: number(preexisting) }) : t("authorship.timeline.empty_no_activity")}
      </p>
    );
  }
  const first = date(data.firstEdit);
  const last = date(data.lastEdit);
  const surfaces = data.surfacesUsed ?? verdict.surfacesUsed ?? [];
  const tier = isTier(verdict.tier) ? verdict.tier : null;
  const stats: Array<[string, string]> = [
    ["authorship.timeline.stat_period", first && last ? `${first} → ${last}` : "—"],
    ["authorship.timeline.stat_sessions", number(data.totalSessions)],
    ["authorship.timeline.stat_active_time", formatDuration(data.totalActiveTimeMs)],
    ["authorship.timeline.stat_chars_typed", number(data.totalKeystrokes)],
    ["authorship.timeline.stat_typing_speed", typeof data.typingSpeedMedian === "number" ? `${number(data.typingSpeedMedian)} cpm` : "—"],
    ["authorship.timeline.stat_ai_content", typeof data.aiRatio === "number" ? `${Math.round(data.aiRatio * 100)}%` : "—"],
    ["authorship.timeline.stat_external_pastes", number(data.externalPasteCount ?? 0)],
    ["authorship.timeline.stat_surfaces", surfaces.length > 0 ? surfaces.join(", ") : "—"],
  ];
  return (
    <div className="kta__metrics">
      <div className="kta__verdict" data-tier={tier ?? undefined}>
        <span className="kta__tier-badge">{tier ?? "—"}</span>
        <div>
          <strong>{tier ? t(TIER_KEY[tier]) : "—"}</strong>
          <p>
            {t("authorship.timeline.score_line", { score: number(verdict.score) })}
            {verdict.surfaceCap && verdict.surfaceCap !== "green" ? ` · ${t("authorship.timeline.capped_suffix", { cap: verdict.surfaceCap })}` : ""}
          </p>
        </div>
      </div>
      <dl className="kta__stats">
        {stats.map(([key, value]) => (
          <div key={key} className="kta__stat">
            <dt>{t(key)}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      {verdict.reasons && verdict.reasons.length > 0 ? (
        <section>
          <h3 className="kta__heading">{t("authorship.timeline.reasons_heading")}</h3>
          <ul className="kta__reasons">
            {verdict.reasons.slice(0, MAX_REASONS).map((r, i) => (
              <li key={`${r.code ?? ""}-${i}`} data-tone={SEVERITY_TONE[r.severity ?? "info"] ?? "success"}>
                {r.message}
              </li>
            ))}
          </ul>
        </section>
      ) : null}
    </div>
  );
}
