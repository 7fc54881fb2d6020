// The plan corner of the sidebar: the upgrade button, or on phones the usage ring with
// the plan and its reset; and the tier-boost badge while a boost runs.
import { Zap } from "lucide-react";
import { Link } from "react-router";
import { useInterfaceLanguage, useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { Button } from "../ui/Button.tsx";
import { resetHint, textOf } from "./format.ts";
import { nextPlanUp, normalizePlan, tierNameKey, upgradeCtaKey } from "./plans.ts";
import { wordCredits } from "./quota.ts";
import { activeBoost } from "./timeLimited.ts";
import { UsageRingButton, useMinuteClock } from "./UsagePopover.tsx";
import { useQuota } from "./useQuota.ts";
import "./billing.css";

/** The next plan's call to action, linking to the plans; nothing on the top plan. */
export function SidebarUpgradeButton() {
  const t = useT();
  const next = nextPlanUp(authStore((s) => s.user?.plan));
  if (!next) return null;
  return (
    <Button asChild variant="soft_primary" size="sm" className="kb-sidebar-upgrade">
      <Link to="/billing">{t(upgradeCtaKey(next))} →</Link>
    </Button>
  );
}

/** The compact usage summary: ring, plan, reset, purchased words and the way up. */
export function SidebarUsageFooter() {
  const t = useT();
  const language = useInterfaceLanguage();
  const quota = useQuota();
  const plan = normalizePlan(authStore((s) => s.user?.plan));
  const now = useMinuteClock();
  const hint = resetHint(quota.daysUntilReset, quota.resetAt, language);
  const credits = wordCredits(quota.data, now);
  const next = nextPlanUp(plan);
  return (
    <div className="kb-usage-footer">
      <UsageRingButton side="top">
        <span className="kb-usage-footer__plan">{t(`quota.plan.${plan}`)}</span>
        {hint ? <span className="kb-muted kb-small">{textOf(t, hint)}</span> : null}
      </UsageRingButton>
      {credits.balance > 0 ? (
        <Link to="/billing#word-packs" className="kb-link kb-small">
          {t("quota.word_packs.title")} · {credits.balance.toLocaleString(language)}
          {credits.lowBalance || credits.expiringSoon ? (
            <span className="kb-warning-text">
              {" · "}
              {credits.lowBalance
                ? t("quota.word_packs.low_balance")
                : credits.daysToExpiry === 0
                  ? t("quota.word_packs.expires_today")
                  : t("quota.word_packs.expires_in_days", { days: credits.daysToExpiry ?? 0 })}
            </span>
          ) : null}
        </Link>
      ) : null}
      {plan !== "max" ? (
        <Link to="/billing" className="kb-link kb-small">
          {next ? t(upgradeCtaKey(next)) : t("quota.cta.manage_billing")} →
        </Link>
      ) : null}
    </div>
  );
}

/** "Tier Boost · NATIVE 3d" while a boost runs; leads to the plans. */
export function TierBoostBadge() {
  const t = useT();
  const language = useInterfaceLanguage();
  const user = authStore((s) => s.user);
  const now = useMinuteClock();
  const boost = activeBoost(user?.tierBoost, user?.tierBoostUntil, now);
  if (!boost) return null;
  return (
    <Link to="/billing" className="kb-boost-badge">
      <Zap size={13} aria-hidden="true" />
      {t("sidebar.tier_boost")} · {t(tierNameKey(boost.tier)).toLocaleUpperCase(language)} {boost.daysLeft}d
    </Link>
  );
}
