// The header word meter: the word-metered writing tool nearest its allowance, with a
// popover of every plan item and the ways to more words.
import { Link } from "react-router";
import { useToolFlags } from "../core/flags/hooks.ts";
import { QUOTA_TOOL_FLAGS } from "./usageSummary.ts";
import { useInterfaceLanguage, useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { Button } from "../ui/Button.tsx";
import { Popover, PopoverContent, PopoverTrigger } from "../ui/overlays.tsx";
import { useDeadlinePassOffer } from "./deadlinePass.ts";
import { monthDay, shortDate, textOf, usd } from "./format.ts";
import { nextPlanUp, normalizePlan, planNameKey, upgradeCtaKey } from "./plans.ts";
import { parseDate } from "./quota.ts";
import { DetailedUsageButton, UsageRing } from "./UsagePopover.tsx";
import { useQuota } from "./useQuota.ts";
import { useWordPackOffer } from "./useWordPackOffer.ts";
import { wordMeter, type WordMeterModel } from "./wordMeter.ts";
import "./billing.css";

function MeterPopover({ model }: { model: WordMeterModel }) {
  const t = useT();
  const language = useInterfaceLanguage();
  const quota = useQuota();
  const tools = useToolFlags(QUOTA_TOOL_FLAGS).flags;
  const plan = normalizePlan(authStore((s) => s.user?.plan));
  const next = nextPlanUp(plan);
  const packs = useWordPackOffer();
  const pass = useDeadlinePassOffer();
  const resetAt = parseDate(quota.data?.resetAt);
  const lotExpiry = parseDate(quota.data?.wordCreditLots[0]?.expiresAt);
  const unlocked = model.items.filter((item) => !item.locked);
  return (
    <div className="kb-meter-pop">
      <div className="kb-usage__head">
        <strong>{t(`quota.plan.${plan}`)}</strong>
        <DetailedUsageButton />
      </div>
      <section aria-label={t("quota.plan_capacity_title")}>
        <div className="kb-bar__title">{t("quota.plan_capacity_title")}</div>
        <div className="kb-slider" aria-hidden="true">
          {unlocked.map((item) => (
            <span key={item.id} className="kb-slider__cell" style={{ "--fill": `${Math.round(item.ratio * 100)}%` } as React.CSSProperties} />
          ))}
        </div>
        <ul className="kb-items">
          {model.items.map((item) => (
            <li key={item.id} data-item={item.id} data-locked={item.locked || undefined}>
              <span>{textOf(t, item.label)}</span>
              <span className="kb-muted">
                {item.locked ? t("quota.not_in_plan") : item.value}
                {!item.locked && item.daily ? t("quota.reset.per_day_short") : ""}
              </span>
            </li>
          ))}
        </ul>
      </section>
      <div className="kb-reset-lines kb-small">
        {model.hasMonthly ? (
          <p>
            <strong>{t("header.word_meter.monthly_limits")}</strong>{" "}
            {resetAt ? t("header.word_meter.resets_on", { date: monthDay(resetAt, language) }) : t("header.word_meter.resets_monthly")}
          </p>
        ) : null}
        {model.hasDaily ? (
          <p>
            <strong>{t("header.word_meter.daily_limits")}</strong> {t("header.word_meter.resets_daily")}
          </p>
        ) : null}
      </div>
      {model.balance > 0 ? (
        <div className="kb-credit-box">
          <strong>{t("quota.word_packs.title")}</strong>
          <span>{t("quota.word_packs.left", { count: model.balance.toLocaleString(language) })}</span>
          {lotExpiry ? <span className="kb-muted">{t("quota.word_packs.expires_on", { date: shortDate(lotExpiry, language) })}</span> : null}
        </div>
      ) : null}
      <div className="kb-meter-pop__actions">
        <Button asChild size="sm" variant={model.tone === "destructive" ? "destructive" : "brand"}>
          <Link to="/billing">{next ? t(upgradeCtaKey(next)) : t("quota.cta.manage_billing")}</Link>
        </Button>
        {pass ? (
          <Button asChild size="sm" variant="soft_warning">
            <Link to="/billing#deadline-pass">{t("deadline_pass.meter.cta", { price: usd(pass.pass.priceUsd) })}</Link>
          </Button>
        ) : null}
        {packs.open ? (
          <Button asChild size="sm" variant="outline">
            <Link to="/billing#word-packs">{t("header.word_meter.buy_words")}</Link>
          </Button>
        ) : null}
        {tools.research === "on" ? (
          <Button asChild size="sm" variant="ghost">
            <Link to="/billing#research-packs">{t("header.word_meter.buy_deep_research")}</Link>
          </Button>
        ) : null}
      </div>
    </div>
  );
}

export function WordMeter() {
  const t = useT();
  const quota = useQuota();
  const tools = useToolFlags(QUOTA_TOOL_FLAGS).flags;
  const plan = normalizePlan(authStore((s) => s.user?.plan));
  const model = wordMeter(quota.data, tools);
  if (!model) return null;
  const lane = t(`quota.feature.${model.top.id}`);
  const label = model.exhausted
    ? t("header.word_meter.lane_exhausted", { lane })
    : t("header.word_meter.aria", { lane, used: model.top.used, allowance: model.top.allowance });
  return (
    <Popover>
      <PopoverTrigger asChild>
        <button type="button" className="kb-word-meter" data-tone={model.tone} aria-label={label} title={label}>
          <UsageRing ratio={model.top.ratio} size={16} tone={model.tone === "neutral" ? "primary" : model.tone} />
          <span className="kb-word-meter__plan">{t(planNameKey(plan))}</span>
          <span className="kb-word-meter__value">
            {model.exhausted ? `${lane} ` : ""}
            {model.value}
          </span>
          {model.balance > 0 ? <span className="kb-word-meter__credit">+{model.balance.toLocaleString("en-US")}</span> : null}
        </button>
      </PopoverTrigger>
      <PopoverContent side="bottom" align="end" label={t("quota.popover.title")} focusSelf>
        <MeterPopover model={model} />
      </PopoverContent>
    </Popover>
  );
}
