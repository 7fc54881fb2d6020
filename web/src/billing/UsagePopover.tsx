// The usage ring and its popover: how full the plan is by category, the daily limits,
// what is unlimited, and when it all resets.
import { useEffect, useState } from "react";
import { useT, useInterfaceLanguage } from "../core/i18n/useT.ts";
import { useDialogAvailable } from "../core/ui/dialogs.ts";
import { openSettingsModal, settingsDialog } from "../account/index.ts";
import { useToolFlags } from "../core/flags/hooks.ts";
import { authStore } from "../core/session/authStore.ts";
import { Button } from "../ui/Button.tsx";
import { Popover, PopoverContent, PopoverTrigger, Tooltip } from "../ui/overlays.tsx";
import { resetCountdown, textOf } from "./format.ts";
import { normalizePlan, tierNameKey } from "./plans.ts";
import { parseDate, urgencyOfRatio, wordCredits, type Urgency } from "./quota.ts";
import { activeBoost } from "./timeLimited.ts";
import { QUOTA_TOOL_FLAGS, usageSummary, type CategoryId } from "./usageSummary.ts";
import { useQuota } from "./useQuota.ts";
import "./billing.css";

const CATEGORY_KEY: Record<CategoryId | "purchased", string> = {
  ai: "quota.category.ai",
  writing: "quota.category.writing",
  integrity: "quota.category.integrity",
  storage: "quota.category.storage",
  purchased: "quota.word_packs.segment_label",
};

/** Re-reads the clock every minute so countdowns move while the page stays open. */
export function useMinuteClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const id = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(id);
  }, []);
  return now;
}

function ringTone(urgency: Urgency): "primary" | "warning" | "destructive" {
  if (urgency === "exhausted" || urgency === "urgent") return "destructive";
  return urgency === "warning" ? "warning" : "primary";
}

/** A circular gauge of the most constrained feature; empty at 1 % or less. */
export function UsageRing({ ratio, size = 20, tone }: { ratio: number; size?: number; tone?: "primary" | "warning" | "destructive" }) {
  const r = (size - 2.5) / 2;
  const circumference = 2 * Math.PI * r;
  const shown = Math.min(1, Math.max(0, ratio));
  return (
    <svg className="kb-ring" width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden="true" data-tone={tone ?? ringTone(urgencyOfRatio(shown))}>
      <circle className="kb-ring__track" cx={size / 2} cy={size / 2} r={r} strokeWidth={2.5} fill="none" />
      {shown > 0.01 ? (
        <circle
          className="kb-ring__value"
          cx={size / 2}
          cy={size / 2}
          r={r}
          strokeWidth={2.5}
          fill="none"
          strokeLinecap="round"
          strokeDasharray={`${circumference * shown} ${circumference}`}
          transform={`rotate(-90 ${size / 2} ${size / 2})`}
        />
      ) : null}
    </svg>
  );
}

export function useRingRatio(): number {
  const top = useQuota().mostConstrained;
  return top && top.usage.limit ? top.usage.used / top.usage.limit : 0;
}

/** "Detailed usage": the settings usage section, once the settings dialog is there to show it. */
export function DetailedUsageButton() {
  const t = useT();
  const available = useDialogAvailable(settingsDialog);
  if (available) {
    return (
      <Button size="sm" variant="outline" onClick={() => openSettingsModal("usage")}>
        {t("quota.popover.details_cta")}
      </Button>
    );
  }
  return (
    <Tooltip label={t("quota.popover.details_unavailable")}>
      <span className="kb-disabled-wrap" tabIndex={0}>
        <Button size="sm" variant="outline" disabled aria-describedby={undefined}>
          {t("quota.popover.details_cta")}
        </Button>
      </span>
    </Tooltip>
  );
}

/** The usage summary: in the ring's popover, or as the settings usage section's card (`inSettings`). */
export function UsageDetails({ inSettings = false }: { inSettings?: boolean }) {
  const t = useT();
  const language = useInterfaceLanguage();
  const quota = useQuota();
  const tools = useToolFlags(QUOTA_TOOL_FLAGS).flags;
  const user = authStore((s) => s.user);
  const now = useMinuteClock();
  const overview = quota.data;
  if (!overview) return <p className="kb-muted">{t("quota.popover.loading")}</p>;
  const plan = normalizePlan(user?.plan);
  const planLabel = t(`quota.plan.${plan}`);
  const summary = usageSummary(overview, tools, now);
  const credits = wordCredits(overview, now);
  const boost = activeBoost(user?.tierBoost, user?.tierBoostUntil, now);
  const reset = resetCountdown(parseDate(overview.resetAt), now);
  return (
    <div className="kb-usage" lang={language}>
      <div className="kb-usage__head">
        <strong>{t("quota.popover.title")}</strong>
        <span className="kb-muted">{planLabel}</span>
        {boost ? <span className="kb-chip">{t("quota.popover.boost", { tier: t(tierNameKey(boost.tier)), days: boost.daysLeft })}</span> : null}
        {credits.balance > 0 ? (
          <span className="kb-chip">
            +{credits.balance.toLocaleString(language)} {t("quota.word_credits_label")}
          </span>
        ) : null}
      </div>
      {summary.capacity.length > 0 ? (
        <section className="kb-bar" aria-label={t("quota.plan_capacity_title")}>
          <div className="kb-bar__title">
            <span>{t("quota.plan_capacity_title")}</span>
            <span className="kb-muted">{planLabel}</span>
          </div>
          <div className="kb-bar__track" role="img" aria-label={summary.capacity.map((s) => `${t(CATEGORY_KEY[s.id])} ${s.value}`).join(", ")}>
            {summary.capacity.map((segment) => (
              <span key={segment.id} className="kb-bar__fill" data-segment={segment.id} style={{ width: `${segment.percent}%` }} />
            ))}
          </div>
          <ul className="kb-legend">
            {summary.capacity.map((segment) => (
              <li
                key={segment.id}
                data-segment={segment.id}
                title={segment.detail.map((d) => `${textOf(t, d.label)} ${d.value}`).join("\n") || undefined}
              >
                <span className="kb-legend__dot" aria-hidden="true" />
                {t(CATEGORY_KEY[segment.id])} <span className="kb-muted">{segment.value}</span>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {summary.daily ? (
        <section className="kb-bar" aria-label={t("quota.daily_limits_title")}>
          <div className="kb-bar__title">
            <span>{t("quota.daily_limits_title")}</span>
            <span className="kb-muted">
              {summary.daily.resetsIn ? t("quota.daily_limits_resets_in", { time: summary.daily.resetsIn }) : t("quota.daily_limits_per_day")}
            </span>
          </div>
          <div className="kb-daily">
            {summary.daily.segments.map((segment) => (
              <div key={segment.id} className="kb-daily__cell" data-tone={segment.tone}>
                <span>{textOf(t, segment.label)}</span>
                <span>{segment.value}</span>
              </div>
            ))}
          </div>
        </section>
      ) : null}
      {summary.allUnlimited ? (
        <p className="kb-muted">
          {summary.meteringSuspended ? t("quota.popover.metering_suspended", { plan: planLabel }) : t("quota.popover.unlimited")}
        </p>
      ) : summary.unlimitedLabels.length > 0 ? (
        <p className="kb-muted">
          {summary.unlimitedLabels.map((label) => textOf(t, label)).join(", ")} {t("quota.popover.unlimited_suffix")} ∞
        </p>
      ) : null}
      <div className="kb-usage__foot">
        {reset ? <span className="kb-muted">{textOf(t, reset)}</span> : <span />}
        {inSettings ? null : <DetailedUsageButton />}
      </div>
    </div>
  );
}

/** The ring as a button that opens the usage popover; `children` sit beside the ring. */
export function UsageRingButton({ side = "right", children }: { side?: "right" | "top" | "bottom"; children?: React.ReactNode }) {
  const t = useT();
  const ratio = useRingRatio();
  return (
    <Popover>
      <PopoverTrigger asChild>
        <button type="button" className="kb-ring-button" aria-label={children ? undefined : t("quota.popover.title")}>
          <UsageRing ratio={ratio} />
          {children}
        </button>
      </PopoverTrigger>
      <PopoverContent side={side} align="end" label={t("quota.popover.title")} focusSelf>
        <UsageDetails />
      </PopoverContent>
    </Popover>
  );
}
