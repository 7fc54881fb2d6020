// Starting a plan checkout from a page, and what follows: the dialog's URL, a renewal
// after an expired link (once), the cycle switch, and the failures' texts.
import { useCallback, useRef, useState } from "react";
import { gaEvent, trackEvent } from "../core/analytics/analytics.ts";
import { isApiError } from "../core/api/apiError.ts";
import { checkoutErrorCode, requestCheckout } from "./checkoutApi.ts";
import { openHostedCheckout } from "./checkoutEmbed.ts";
import { checkoutScope, type BillingCycle, type CheckoutItem, type CheckoutPlan } from "./checkoutItem.ts";
import { gateCheckoutUrl } from "./checkoutUrlGate.ts";
import { providerMode } from "./providerSdk.ts";

export interface OpenCheckout {
  url: string;
  item: CheckoutItem;
  /** A renewed dialog has no expiry handler: a second expiry shows the expired state. */
  renewed: boolean;
}

export type PlanFailure =
  | { kind: "text"; key: string }
  | { kind: "onboarding" };

/** The text (or step) a failed plan checkout start leads to. */
export function planFailure(error: unknown): PlanFailure {
  switch (checkoutErrorCode(error)) {
    case "TRIAL_ONBOARDING_REQUIRED":
      return { kind: "onboarding" };
    case "TRIAL_ACTIVATION_PENDING":
      return { kind: "text", key: "billing.trial.activating" };
    case "COMPED_PLAN_ACTIVE":
      return { kind: "text", key: "billing.plan.comped_active" };
  }
  if (isApiError(error) && error.status === 409) return { kind: "text", key: "billing.plan.change_conflict" };
  return { kind: "text", key: "billing.plan.error" };
}

export interface PlanCheckoutCallbacks {
  onPlanChanged: () => void;
  onOnboardingRequired: (plan: CheckoutPlan, cycle: BillingCycle) => void;
}

export function usePlanCheckout(callbacks: PlanCheckoutCallbacks) {
  const [loadingPlan, setLoadingPlan] = useState<CheckoutPlan | null>(null);
  const [errorKey, setErrorKey] = useState<string | null>(null);
  const [checkout, setCheckout] = useState<OpenCheckout | null>(null);
  const [cycleSwitching, setCycleSwitching] = useState(false);
  const busy = useRef(false);
  const latest = useRef(callbacks);
  latest.current = callbacks;

  /** Gated URL into the dialog, else hosted; false when nothing could be opened. */
  const show = useCallback((rawUrl: string | null, item: CheckoutItem, renewed: boolean, itemKnown = true): boolean => {
    const url = gateCheckoutUrl(rawUrl);
    if (!url) return false;
    gaEvent("begin_checkout", { item: checkoutScope(item) });
    if (itemKnown && providerMode(url)) setCheckout({ url, item, renewed });
    else openHostedCheckout(url);
    return true;
  }, []);

  const start = useCallback(
    async (plan: CheckoutPlan, cycle: BillingCycle) => {
      if (busy.current) return;
      busy.current = true;
      setErrorKey(null);
      setLoadingPlan(plan);
      const item: CheckoutItem = { type: "plan", plan, cycle };
      try {
        const answer = await requestCheckout(item);
        if (answer.planChanged) latest.current.onPlanChanged();
        else if (!show(answer.checkoutUrl, item, false)) setErrorKey("billing.plan.error");
      } catch (error) {
        const failure = planFailure(error);
        if (failure.kind === "onboarding") latest.current.onOnboardingRequired(plan, cycle);
        else setErrorKey(failure.key);
      } finally {
        busy.current = false;
        setLoadingPlan(null);
      }
    },
    [show],
  );

  const close = useCallback(() => setCheckout(null), []);

  /** The link expired: one new session, then the dialog's own expired state. */
  const renew = useCallback(async () => {
    const current = checkout;
    if (!current) return;
    try {
      const answer = await requestCheckout(current.item, { renew: true });
      if (answer.planChanged) throw new Error("checkout renewal unusable");
      setCheckout(null);
      if (!show(answer.checkoutUrl, current.item, true)) throw new Error("checkout renewal unusable");
    } catch {
      setCheckout(null);
      setErrorKey("billing.plan.error");
    }
  }, [checkout, show]);

  const switchCycle = useCallback(
    async (cycle: BillingCycle) => {
      const current = checkout;
      if (!current || current.item.type !== "plan") return;
      const item: CheckoutItem = { ...current.item, cycle };
      setCycleSwitching(true);
      try {
        const answer = await requestCheckout(item, { cycleSwitch: true });
        const url = answer.planChanged ? null : gateCheckoutUrl(answer.checkoutUrl);
        if (!url) throw new Error("cycle switch checkout unusable");
        setCheckout({ url, item, renewed: current.renewed });
      } catch {
        setCheckout(null);
        setErrorKey("billing.plan.error");
      } finally {
        setCycleSwitching(false);
      }
    },
    [checkout],
  );

  return { start, loadingPlan, errorKey, setErrorKey, checkout, close, renew, switchCycle, cycleSwitching, show };
}

export function reportPlanSelected(plan: CheckoutPlan, cycle: BillingCycle): void {
  trackEvent("upgrade.plan_selected", { plan, cycle });
  gaEvent("select_item", { item: `subscription:${plan}:${cycle}` });
}
