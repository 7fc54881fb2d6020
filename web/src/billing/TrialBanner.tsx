// The countdown above the page while a trial or deadline pass runs out; dismissed,
// it stays away six hours, or until the end time changes.
import { useState } from "react";
import { Clock, X } from "lucide-react";
import { Link } from "react-router";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { Button } from "../ui/Button.tsx";
import { normalizePlan, planNameKey } from "./plans.ts";
import { useBillingSwitches } from "./switches.ts";
import { bannerDismissKey, bannerSnoozed, trialBannerState, trialHeadlineKey } from "./timeLimited.ts";
import { useMinuteClock } from "./UsagePopover.tsx";
import "./billing.css";

function readMark(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function TrialBanner() {
  const t = useT();
  const user = authStore((s) => s.user);
  const { checkoutEnabled } = useBillingSwitches();
  const now = useMinuteClock();
  // Where storage is blocked the dismissal lives in the page.
  const [dismissal, setDismissal] = useState<{ key: string; at: number } | null>(null);
  const endsAt = user?.trialEndsAt ?? null;
  const state = trialBannerState(endsAt, now);
  if (!user || !endsAt || !state) return null;
  const key = bannerDismissKey(user.id, endsAt);
  const mark = readMark(key) ?? (dismissal?.key === key ? String(dismissal.at) : null);
  if (bannerSnoozed(mark, now)) return null;

  const isPass = user.accessSource === "deadline_pass";
  const plan = normalizePlan(user.plan);
  const headline = t(trialHeadlineKey(state, isPass), {
    plan: t(planNameKey(plan === "free" ? "spark" : plan)),
    days: state.days,
  });
  const subtitle = checkoutEnabled
    ? t(isPass ? "trial_banner.pass_subtitle" : "trial_banner.subtitle")
    : t("trial_banner.checkout_unavailable");
  const dismiss = () => {
    const at = Date.now();
    try {
      localStorage.setItem(key, String(at));
    } catch {
      /* storage may be blocked; the page remembers */
    }
    setDismissal({ key, at });
  };
  return (
    <div className="kb-trial-banner" data-mode={state.mode} role={state.mode === "urgent" ? "alert" : "status"}>
      <Clock size={16} aria-hidden="true" />
      <div className="kb-trial-banner__text">
        <strong>{headline}</strong>
        <span>{subtitle}</span>
      </div>
      <Button asChild size="sm" variant={state.mode === "urgent" ? "destructive" : "brand"}>
        <Link to="/billing">{checkoutEnabled ? t("trial_banner.upgrade_cta") : t("trial_banner.view_plans_cta")}</Link>
      </Button>
      <Button variant="ghost" size="iconXs" aria-label={t("trial_banner.dismiss")} title={t("trial_banner.dismiss")} onClick={dismiss}>
        <X size={15} aria-hidden="true" />
      </Button>
    </div>
  );
}
