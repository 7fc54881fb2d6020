// The deep link "/checkout?plan=…&cycle=…" or "?pack=…": starts that checkout at once
// and falls back to the billing page whenever it cannot.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useMemo, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { queryKeys } from "../core/api/queryKeys.ts";
import { useRuntimeConfigLoaded } from "../core/flags/hooks.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { Button } from "../ui/Button.tsx";
import { fetchDeadlinePasses, fetchWordPackOffer } from "./billingApi.ts";
import { checkoutErrorCode, requestCheckout } from "./checkoutApi.ts";
import type { CheckoutItem } from "./checkoutItem.ts";
import { CheckoutModal } from "./CheckoutModal.tsx";
import { reportOfferView } from "./offerView.ts";
import { checkoutEligibility, normalizePlan } from "./plans.ts";
import { packIdFrom, packUrl, planIntentFrom, planUrl, type PackId } from "./purchaseIntent.ts";
import { useBillingSwitches } from "./switches.ts";
import { usePlanCheckout } from "./usePlanCheckout.ts";
import "./billingPage.css";

const CONFIG_WAIT_MS = 10_000;

function packItem(pack: PackId, offer: { words?: Array<{ id: string; words: number; priceUsd: number }>; passes?: Array<{ id: string; days: number; priceUsd: number; available: boolean }>; ttlDays?: number | null }): CheckoutItem | null {
  if (pack.startsWith("words_")) {
    const found = offer.words?.find((p) => p.id === pack);
    return found ? { type: "word_pack", packId: found.id, words: found.words, priceUsd: found.priceUsd, ttlDays: offer.ttlDays ?? undefined } : null;
  }
  if (pack.startsWith("pass_")) {
    const found = offer.passes?.find((p) => p.id === pack && p.available);
    return found ? { type: "deadline_pass", passId: found.id, days: found.days, priceUsd: found.priceUsd } : null;
  }
  return null;
}

export function CheckoutRoute() {
  const t = useT();
  const location = useLocation();
  const navigate = useNavigate();
  const params = useMemo(() => new URLSearchParams(location.search), [location.search]);
  const intent = useMemo(() => planIntentFrom(params), [params]);
  const pack = useMemo(() => packIdFrom(params.get("pack") ?? (params.get("plan") === "deadline_pass" ? "deadline_pass" : null)), [params]);
  const source = intent?.source ?? (params.get("source") ?? params.get("utm_source"))?.toLowerCase() ?? null;
  const { user, authReady, isAuthenticated } = authStore((s) => ({ user: s.user, authReady: s.authReady, isAuthenticated: s.isAuthenticated }));
  const configLoaded = useRuntimeConfigLoaded();
  const { checkoutEnabled } = useBillingSwitches();
  const [configTimedOut, setConfigTimedOut] = useState(false);
  const [packUnavailable, setPackUnavailable] = useState(false);
  const started = useRef(false);

  const toBilling = () => {
    const base = intent ? planUrl(intent, { target: "billing" }) : "/billing";
    void navigate(pack ? packUrl(pack, { target: "billing", source }) : base, { replace: true });
  };
  const plan = usePlanCheckout({
    onPlanChanged: () => void navigate("/billing", { replace: true }),
    onOnboardingRequired: (p, cycle) => {
      const q = new URLSearchParams({ plan: p, cycle, onboarding_intent: "1" });
      if (source) q.set("source", source);
      void navigate(`/onboarding?${q.toString()}`, { replace: true });
    },
  });

  const wordOffer = useQuery({ queryKey: queryKeys.billing.wordPacks, queryFn: fetchWordPackOffer, enabled: isAuthenticated && pack?.startsWith("words_") === true, retry: false });
  const passes = useQuery({ queryKey: queryKeys.billing.deadlinePass, queryFn: fetchDeadlinePasses, enabled: isAuthenticated && pack?.startsWith("pass_") === true, retry: false });
  const offerDone = !pack || pack.startsWith("research_") || (pack.startsWith("words_") ? !wordOffer.isPending : !passes.isPending);

  useEffect(() => {
    reportOfferView("checkout_page", source);
    const timer = setTimeout(() => setConfigTimedOut(true), CONFIG_WAIT_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (started.current) return;
    if (!intent && !pack) {
      started.current = true;
      void navigate("/billing", { replace: true });
      return;
    }
    if (!authReady) return;
    if (!isAuthenticated) {
      started.current = true;
      const q = new URLSearchParams();
      if (intent) q.set("plan", intent.plan);
      if (intent?.cycle) q.set("cycle", intent.cycle);
      if (pack) q.set("pack", pack);
      if (source) q.set("source", source);
      q.set("checkout", "1");
      void navigate(`/register?${q.toString()}`, { replace: true });
      return;
    }
    if (!configLoaded && !configTimedOut) return;
    if (!checkoutEnabled) {
      started.current = true;
      toBilling();
      return;
    }
    if (intent && !pack) {
      const verdict = checkoutEligibility({
        subscriptionStatus: user?.subscription?.status,
        blockLiveSubscription: true,
        targetPlan: intent.plan,
        currentPlan: normalizePlan(user?.plan),
        trialEndsAt: user?.trialEndsAt,
        now: Date.now(),
      });
      started.current = true;
      if (!intent.cycle || verdict !== null) return toBilling();
      void plan.start(intent.plan, intent.cycle);
      return;
    }
    if (!pack || !offerDone) return;
    started.current = true;
    if (pack.startsWith("words_") && wordOffer.data?.enabled !== true) {
      setPackUnavailable(true);
      return;
    }
    const item = packItem(pack, { words: wordOffer.data?.packs, passes: passes.data, ttlDays: wordOffer.data?.ttlDays });
    if (pack.startsWith("pass_") && !item) {
      setPackUnavailable(true);
      return;
    }
    const request: CheckoutItem = item ?? { type: "research_pack", packId: pack, runs: 0, priceUsd: 0 };
    requestCheckout(request)
      .then((answer) => {
        if (!answer.checkoutUrl) throw new Error("no checkout URL");
        // A pack missing from the offer list has no dialog texts: it opens hosted.
        if (!plan.show(answer.checkoutUrl, request, false, item !== null)) throw new Error("checkout URL refused");
      })
      .catch((error: unknown) => {
        console.warn("[checkout] could not start checkout:", error);
        const code = checkoutErrorCode(error);
        if (code === "COMPED_PLAN_ACTIVE" || code === "ALREADY_ON_PLAN" || code === "DEADLINE_PASS_NOT_ELIGIBLE") toBilling();
        else setPackUnavailable(true);
      });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [authReady, isAuthenticated, configLoaded, configTimedOut, checkoutEnabled, offerDone]);

  // A failed plan start goes back to the billing page, which says why.
  useEffect(() => {
    if (plan.errorKey) toBilling();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [plan.errorKey]);

  const open = plan.checkout;
  if (packUnavailable) {
    return (
      <div className="kbp" role="dialog" aria-modal="true">
        <div className="kbp__inner kbp-return">
          <p>{t("billing.checkout.pack_unavailable")}</p>
          <Button variant="outline" onClick={toBilling}>{t("billing.checkout.expired_cta")}</Button>
        </div>
      </div>
    );
  }
  return (
    <div className="kbp" role="dialog" aria-modal="true" aria-busy={open ? undefined : true}>
      {!open ? (
        <div className="kbp__inner kbp-return" role="status">
          <p className="kb-muted">{t("billing.checkout.loading")}</p>
        </div>
      ) : (
        <CheckoutModal
          checkoutUrl={open.url}
          item={open.item}
          onClose={() => {
            plan.close();
            toBilling();
          }}
          onExpired={open.renewed ? undefined : () => void plan.renew()}
          onCycleChange={open.item.type === "plan" ? (c) => void plan.switchCycle(c) : undefined}
          cycleSwitching={plan.cycleSwitching}
        />
      )}
    </div>
  );
}

export default CheckoutRoute;
