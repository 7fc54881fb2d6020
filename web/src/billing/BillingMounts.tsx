// Mounted once in the signed-in layout: the upgrade modal (loaded on its first open),
// the free-week offer with its idle wait, and the reminder before a tier boost ends.
import { Suspense, lazy, useEffect, useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useLocation, useNavigate } from "react-router";
import { trackEvent } from "../core/analytics/analytics.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { isBlockingOverlayOpen } from "../ui/blockingOverlays.ts";
import { addNotification } from "../core/ui/toastStore.ts";
import { fetchTrialAvailability } from "./billingApi.ts";
import { firstReviewStore } from "./firstReview.ts";
import { tierNameKey } from "./plans.ts";
import { useBillingSwitches } from "./switches.ts";
import { activeBoost, boostToastPlan, boostToastSessionKey } from "./timeLimited.ts";
import { mayOfferTrial, trialOfferPathAllowed, trialTrigger, waitForIdle } from "./trialOffer.ts";
import { openTrialOffer, trialOfferClosedBy, trialOfferStore } from "./trialOfferStore.ts";
import { closeUpgradeModal, upgradeModalStore } from "./upgradeStore.ts";
import { useMinuteClock } from "./UsagePopover.tsx";
import { usePageIdle, useQuota } from "./useQuota.ts";

const UpgradeModal = lazy(() => import("./UpgradeModal.tsx"));
const TrialOfferModal = lazy(() => import("./TrialOfferModal.tsx"));

/** True from the first time `open` is true: a lazy dialog stays mounted to close smoothly. */
function useOnceOpened(open: boolean): boolean {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return opened || open;
}

function UpgradeModalMount() {
  const open = upgradeModalStore((s) => s.isOpen);
  const location = useLocation();
  const first = useRef(true);
  // Moving to another page (a link, the back button, the desktop shell) ends the prompt.
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    closeUpgradeModal();
  }, [location.key]);
  if (!useOnceOpened(open)) return null;
  return (
    <Suspense fallback={null}>
      <UpgradeModal />
    </Suspense>
  );
}

function dialogOnScreen(): boolean {
  return isBlockingOverlayOpen() || document.querySelector('[role="dialog"], [role="alertdialog"]') !== null;
}

function TrialOfferMount() {
  const user = authStore((s) => s.user);
  const { trialEnabled } = useBillingSwitches();
  const quota = useQuota();
  const { pathname } = useLocation();
  const upgradeOpen = upgradeModalStore((s) => s.isOpen);
  const reviewBusy = firstReviewStore((s) => s.state !== "not_running");
  const open = trialOfferStore((s) => s.isOpen);
  const [shown, setShown] = useState(false);

  const eligible = !shown && mayOfferTrial(user, trialEnabled, user ? trialOfferClosedBy(user.id) : true);
  const trigger = eligible && user ? trialTrigger(quota.data, user.createdAt, Date.now()) : null;
  const availability = useQuery({
    queryKey: queryKeys.billing.trialAnswer,
    queryFn: fetchTrialAvailability,
    staleTime: 0,
    retry: false,
    enabled: trigger !== null,
  });
  const ready =
    trigger !== null && availability.data === true && !upgradeOpen && !reviewBusy && trialOfferPathAllowed(pathname);

  useEffect(() => {
    if (!ready || !trigger) return;
    return waitForIdle(
      () => {
        setShown(true);
        trackEvent("trial_answer.shown", { trigger });
        openTrialOffer(trigger);
      },
      {
        setTimeout: (fn, ms) => window.setTimeout(fn, ms),
        clearTimeout: (handle) => window.clearTimeout(handle as number),
        addInputListener(listener) {
          const events = ["keydown", "pointerdown", "pointermove", "wheel"] as const;
          for (const name of events) window.addEventListener(name, listener, { passive: true });
          return () => events.forEach((name) => window.removeEventListener(name, listener));
        },
        dialogOpen: dialogOnScreen,
      },
    );
  }, [ready, trigger]);

  if (!useOnceOpened(open)) return null;
  return (
    <Suspense fallback={null}>
      <TrialOfferModal />
    </Suspense>
  );
}

/** Reminds once per end time, per tab session and while mounted, that a boost is ending. */
function TierBoostToasts() {
  const t = useT();
  const navigate = useNavigate();
  const idle = usePageIdle();
  const user = authStore((s) => s.user);
  const now = useMinuteClock();
  const shown = useRef(new Set<string>());
  const boost = idle ? activeBoost(user?.tierBoost, user?.tierBoostUntil, now) : null;
  const plan = boostToastPlan(boost);

  useEffect(() => {
    if (!boost || !plan || shown.current.has(boost.until)) return;
    shown.current.add(boost.until);
    const sessionKey = boostToastSessionKey(boost.until);
    try {
      if (sessionStorage.getItem(sessionKey) === "1") return;
      sessionStorage.setItem(sessionKey, "1");
    } catch {
      /* without session storage the in-page memory still holds */
    }
    const tier = t(tierNameKey(boost.tier));
    const time = t(plan.timeLeft.key, { count: plan.timeLeft.count });
    addNotification({
      type: plan.urgent ? "warning" : "info",
      title: t(plan.urgent ? "billing.boost.toast_urgent_title" : "billing.boost.toast_title", { tier, time }),
      message: t(plan.urgent ? "billing.boost.toast_urgent_body" : "billing.boost.toast_body", { tier, time }),
      durationMs: plan.durationMs,
      action: { label: t("billing.boost.toast_action"), onClick: () => void navigate("/billing") },
    });
  }, [boost, plan, t, navigate]);
  return null;
}

export function BillingMounts() {
  return (
    <>
      <UpgradeModalMount />
      <TrialOfferMount />
      <TierBoostToasts />
    </>
  );
}
