// The billing page ("/billing"): the plans with their prices, plan checkouts, the
// billing portal, and the verified result of a checkout the writer comes back from.
// A full-screen dialog over the app; closing it goes back where the writer was.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Check, X } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { trackEvent } from "../core/analytics/analytics.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import { useRuntimeConfig } from "../core/flags/hooks.ts";
import { useBrand } from "../core/brand/BrandContext.tsx";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { fetchMe } from "../core/session/sessionCalls.ts";
import { Button } from "../ui/Button.tsx";
import { Badge } from "../ui/basics.tsx";
import { billingQueryFrom, isReturnMode, retryPath, returnCase, settlesCheckout, type BillingQuery, type ReturnCase } from "./billingReturn.ts";
import { fetchCheckoutReturn, fetchPortal, type CheckoutReturnRecord } from "./checkoutApi.ts";
import type { BillingCycle, CheckoutPlan } from "./checkoutItem.ts";
import { CheckoutModal } from "./CheckoutModal.tsx";
import { checkoutRequestKeys } from "./checkoutRequestKeys.ts";
import { gateCheckoutUrl } from "./checkoutUrlGate.ts";
import { reportOfferView } from "./offerView.ts";
import { bulletLines, checkoutEligibility, normalizePlan, planInfo, planNameKey, type Plan } from "./plans.ts";
import { useBillingSwitches } from "./switches.ts";
import { reportPlanSelected, usePlanCheckout } from "./usePlanCheckout.ts";
import "./billing.css";
import "./billingPage.css";

const RETURN_POLL_MS = 2_000;
const RETURN_MAX_ANSWERS = 5;

/** Trial days from the server's setting: a positive integer, else 7. */
export function normalizeTrialDays(value: unknown): number {
  return typeof value === "number" && Number.isInteger(value) && value > 0 ? value : 7;
}

function usd(amount: number): string {
  return `$${Number.isInteger(amount) ? amount : amount.toFixed(2)}`;
}

/** "Manage billing": the portal when the server has one, else the not-connected text. */
async function openPortal(): Promise<boolean> {
  try {
    const portal = await fetchPortal();
    const url = gateCheckoutUrl(portal.url);
    if (!url) return false;
    window.location.replace(url);
    return true;
  } catch {
    return false;
  }
}

function useCheckoutReturn(query: BillingQuery) {
  const enabled = (query.state === "return" || query.state === "cancel") && query.returnToken !== null;
  const answers = useRef(0);
  return useQuery<CheckoutReturnRecord>({
    queryKey: ["billing", "checkout-return", query.returnToken ?? "missing"],
    enabled,
    retry: 1,
    queryFn: async () => {
      const record = await fetchCheckoutReturn(query.returnToken!);
      answers.current += 1;
      return record;
    },
    refetchInterval: (q) => (q.state.data?.status === "pending" && answers.current < RETURN_MAX_ANSWERS ? RETURN_POLL_MS : false),
    refetchIntervalInBackground: false,
    staleTime: Infinity,
  });
}

function Tiles({ prefix, keys }: { prefix: string; keys: string[] }) {
  const t = useT();
  const brand = useBrand();
  return (
    <ul className="kbp-tiles">
      {keys.map((key) => (
        <li key={key}>
          <strong>{t(`${prefix}${key}.title`)}</strong>
          <span className="kb-muted">{t(`${prefix}${key}.body`, { supportEmail: brand.urls.supportEmail })}</span>
        </li>
      ))}
    </ul>
  );
}

function subscriptionLine(t: ReturnType<typeof useT>, language: string): string | null {
  const subscription = authStore.getState().user?.subscription;
  if (!subscription?.status) return null;
  if (subscription.status === "admin_override") return t("billing.v2.subscription.manual");
  const parts = [`${t("billing.v2.subscription.status")}: ${subscription.status}`];
  if (subscription.renewsAt) {
    const date = new Date(subscription.renewsAt);
    if (!Number.isNaN(date.getTime())) {
      const label = subscription.cancelAtPeriodEnd ? t("billing.v2.subscription.ends") : t("billing.v2.subscription.renews");
      parts.push(`${label}: ${new Intl.DateTimeFormat(language, { dateStyle: "medium" }).format(date)}`);
    }
  }
  if (subscription.cancelAtPeriodEnd) parts.push(t("billing.v2.subscription.cancel_pending"));
  return parts.join(" · ");
}

function ReturnView({ view, record }: { view: ReturnCase; record: CheckoutReturnRecord | undefined }) {
  const t = useT();
  const navigate = useNavigate();
  const [portalFailed, setPortalFailed] = useState(false);
  const go = (path: string) => void navigate(path, { replace: true });
  const e = record?.entitlement;
  const plan = authStore((s) => s.user?.plan);
  const language = document.documentElement.lang || "en";

  const simple = (title: string, body: string, buttons: Array<[string, string]>) => (
    <>
      <h2 className="kbp-return__title">{title}</h2>
      <p className="kb-muted">{body}</p>
      <div className="kbp-return__actions">
        {buttons.map(([label, path], i) => (
          <Button key={label} variant={i === 0 ? "brand" : "outline"} onClick={() => go(path)}>{label}</Button>
        ))}
      </div>
    </>
  );

  switch (view) {
    case "subscription": {
      const name = t(planNameKey(e?.plan ?? plan));
      const line = subscriptionLine(t, language);
      return (
        <>
          <Badge variant="soft_primary" size="sm" data-testid="plan-badge">{name}</Badge>
          <h2 className="kbp-return__title">{t("billing.v2.success.heading")}</h2>
          <p>{t("billing.v2.success.subhead_active", { plan: name })}</p>
          <p className="kb-muted">{line ?? t("billing.v2.success.pending_note")}</p>
          <div className="kbp-return__actions">
            <Button variant="brand" onClick={() => go("/")}>{t("billing.v2.success.cta_start")}</Button>
            <Button variant="outline" onClick={() => void openPortal().then((ok) => setPortalFailed(!ok))}>
              {t("billing.v2.success.cta_manage")}
            </Button>
          </div>
          {portalFailed ? <p className="kb-muted kb-small">{t("billing.v2.portal_unconfigured")}</p> : null}
        </>
      );
    }
    case "word_pack":
      return simple(t("billing.return.word_pack.title"), `${t("billing.return.word_pack.balance", { words: (e?.wordCreditBalance ?? 0).toLocaleString(language) })} ${t("billing.return.word_pack.note")}`, [[t("billing.return.word_pack.cta"), "/"]]);
    case "research_pack":
      return simple(t("billing.return.research_pack.title"), `${t("billing.return.research_pack.balance", { runs: e?.researchPackBalance ?? 0 })} ${t("billing.return.research_pack.note")}`, [[t("billing.return.research_pack.cta"), "/"]]);
    case "page_pack":
      return simple(t("billing.return.page_pack.title"), `${t("billing.return.page_pack.balance", { pages: e?.pagePackBalance ?? 0 })} ${t("billing.return.page_pack.note")}`, [[t("billing.return.page_pack.cta"), "/"]]);
    case "deadline_pass": {
      const ends = e?.passEndsAt ? new Date(e.passEndsAt) : null;
      const balance = ends && !Number.isNaN(ends.getTime()) ? `${t("billing.return.deadline_pass.balance", { date: new Intl.DateTimeFormat(language, { dateStyle: "long" }).format(ends) })} ` : "";
      return simple(t("billing.return.deadline_pass.title"), balance + t("billing.return.deadline_pass.note"), [[t("billing.return.deadline_pass.cta"), "/"]]);
    }
    case "cancelled":
      return (
        <>
          <h2 className="kbp-return__title">{t("billing.return.cancelled.title")}</h2>
          <p className="kb-muted">{t("billing.return.cancelled.body")}</p>
          <Tiles prefix="billing.return." keys={["guarantee", "cancel_anytime", "all_features", "questions"]} />
          <div className="kbp-return__actions">
            <Button variant="brand" onClick={() => go("/billing")}>{t("billing.return.retry")}</Button>
            <Button variant="outline" onClick={() => go("/billing")}>{t("billing.return.other_plans")}</Button>
          </div>
        </>
      );
    case "refunded":
      return simple(t("billing.return.refunded.title"), t("billing.return.refunded.body"), [[t("billing.return.back"), "/billing"]]);
    case "failed": {
      const attempted = record?.attemptedPlan;
      const retry = attempted === "spark" || attempted === "pro" || attempted === "max" ? t("billing.return.retry_plan", { plan: t(planNameKey(attempted)) }) : t("billing.return.retry");
      return (
        <>
          <h2 className="kbp-return__title">{t("billing.return.failed.title")}</h2>
          <p className="kb-muted">{t("billing.return.failed.body")}</p>
          <Tiles prefix="billing.return.failed." keys={["nothing_charged", "other_card", "not_helped"]} />
          <div className="kbp-return__actions">
            <Button variant="brand" onClick={() => go(retryPath(record))}>{retry}</Button>
            <Button variant="outline" onClick={() => go("/billing")}>{t("billing.return.other_plans")}</Button>
          </div>
        </>
      );
    }
    case "pending":
      return simple(t("billing.return.pending.title"), t("billing.return.pending.body"), [[t("billing.return.back"), "/billing"]]);
    case "unverified":
      return simple(t("billing.return.unverified.title"), t("billing.return.unverified.body"), [[t("billing.return.back"), "/billing"]]);
  }
}

/** Returns already acted on in this page: a remount must not refresh the profile again. */
const settledReturns = new Set<string>();

function CheckoutReturn({ query }: { query: BillingQuery }) {
  const result = useCheckoutReturn(query);
  const queryClient = useQueryClient();
  const record = result.data;
  const view = returnCase(query, record, result.isError);

  useEffect(() => {
    const token = query.returnToken ?? "missing";
    if (settledReturns.has(token) || !settlesCheckout(query, record)) return;
    settledReturns.add(token);
    checkoutRequestKeys.clearAll();
    if (view === "subscription" || view === "deadline_pass") {
      const plan = record?.entitlement?.plan;
      if (view === "subscription" && plan) authStore.getState().updateUser({ plan: normalizePlan(plan) });
      // Re-read quietly: the session's loading flag would put the whole layout behind
      // its spinner and unmount this page.
      fetchMe(authStore.getState().accessToken)
        .then((profile) => authStore.getState().setUser(profile))
        .catch((error: unknown) => console.warn("[billing] failed to refresh the profile after verified checkout:", error));
    }
    if (view !== "cancelled" && view !== "failed" && view !== "refunded") {
      void queryClient.invalidateQueries({ queryKey: queryKeys.user.quota });
      for (const key of [["plagiarism", "page-packs"], ["billing", "word-packs"], ["billing", "research-packs"], ["billing", "deadline-pass"]]) {
        void queryClient.invalidateQueries({ queryKey: key });
      }
    }
  }, [query, record, view, queryClient]);

  if (result.isPending && query.returnToken && query.state !== "cancel") {
    return <ReturnView view="pending" record={undefined} />;
  }
  return <ReturnView view={view} record={record} />;
}

type CardButton =
  | { kind: "current"; label: string; manage: "portal" | "manual" | null }
  | { kind: "downgrade" }
  | { kind: "upgrade"; label: string }
  | { kind: "unavailable" };

function cardButton(card: Plan, current: Plan, subscriptionStatus: string | null, trialConversion: boolean, checkoutEnabled: boolean, t: ReturnType<typeof useT>): CardButton {
  if (trialConversion && card === "spark") {
    return checkoutEnabled ? { kind: "upgrade", label: t("billing.v2.cta.keep_spark_after_trial") } : { kind: "unavailable" };
  }
  if (card === current) {
    const manage = card === "free" ? null : subscriptionStatus === "admin_override" ? "manual" : "portal";
    return { kind: "current", label: card === "free" ? t("billing.v2.cta.free_active") : t("billing.v2.cta.current"), manage };
  }
  if (planInfo(card).rank < planInfo(current).rank || card === "free") return { kind: "downgrade" };
  if (!checkoutEnabled) return { kind: "unavailable" };
  const label = card === "spark" ? t("billing.v2.cta.start_spark") : card === "max" ? t("billing.v2.cta.start_max") : t("billing.v2.cta.upgrade");
  return { kind: "upgrade", label };
}

function PlanCard({ plan, cycle, selected, button, loading, disabled, onStart, portalFailed, onPortal }: {
  plan: Plan;
  cycle: BillingCycle;
  selected: boolean;
  button: CardButton;
  loading: boolean;
  disabled: boolean;
  onStart: () => void;
  portalFailed: boolean;
  onPortal: () => void;
}) {
  const t = useT();
  const brand = useBrand();
  const info = planInfo(plan);
  const annual = cycle === "annual";
  const perMonth = annual ? Math.round((info.annualUsd / 12) * 100) / 100 : info.monthlyUsd;
  const ref = useRef<HTMLElement>(null);
  useEffect(() => {
    if (selected) ref.current?.scrollIntoView?.({ block: "center" });
  }, [selected]);
  const target = selected ? (plan === "spark" ? "billing.v2.target.smart" : plan === "pro" ? "billing.v2.target.native" : "billing.v2.target.plan") : null;
  return (
    <article ref={ref} className="kbp-card" data-plan={plan} data-selected={selected ? "" : undefined} data-recommended={plan === "spark" ? "" : undefined} aria-label={t(planNameKey(plan))}>
      {target ? <span className="kbp-card__target">{t(target)}</span> : null}
      <header className="kbp-card__head">
        <h3>{t(planNameKey(plan))}</h3>
        <Badge variant={info.badge} size="sm">{t(`billing.v2.tier.${info.tier}`)}</Badge>
      </header>
      {plan === "free" ? (
        <p className="kbp-card__price"><strong>{usd(0)}</strong> <span className="kb-muted">{t("billing.v2.price.free_forever")}</span></p>
      ) : (
        <div className="kbp-card__price">
          <p><strong>{usd(perMonth)}</strong> <span className="kb-muted">{annual ? t("billing.v2.price.per_month_billed_annually") : t("billing.v2.price.per_month")}</span></p>
          <p className="kb-muted kb-small">
            {annual
              ? `${t("billing.v2.price.annual_total", { price: usd(info.annualUsd) })} · ${t("billing.v2.price.annual_savings", { amount: usd(info.monthlyUsd * 12 - info.annualUsd) })}`
              : t("billing.v2.price.monthly_annual_hint", { price: usd(info.annualUsd) })}
          </p>
        </div>
      )}
      <div className="kbp-card__action">
        {button.kind === "upgrade" ? (
          <Button variant={plan === "spark" ? "brand" : "default"} disabled={disabled} onClick={onStart} data-testid={`plan-cta-${plan}`}>
            {loading ? t("billing.v2.cta.processing") : button.label}
          </Button>
        ) : button.kind === "current" ? (
          <>
            <Button variant="outline" disabled>{button.label}</Button>
            {button.manage === "portal" ? <Button variant="ghost" onClick={onPortal}>{t("billing.v2.cta.manage_billing")}</Button> : null}
            {button.manage === "manual" ? <span className="kb-muted kb-small">{t("billing.v2.cta.manual_plan", { brand: brand.name })}</span> : null}
            {portalFailed ? <span className="kb-muted kb-small">{t("billing.v2.portal_unconfigured")}</span> : null}
          </>
        ) : button.kind === "downgrade" ? (
          <>
            <Button variant="outline" disabled>{t("billing.v2.cta.downgrade")}</Button>
            <span className="kb-muted kb-small">{t("billing.v2.downgrade_hint")}</span>
          </>
        ) : (
          <>
            <Button variant="outline" disabled>{t("billing.v2.cta.checkout_unavailable")}</Button>
            <span className="kb-muted kb-small">{t("billing.v2.beta.checkout_disabled", { brand: brand.name })}</span>
          </>
        )}
      </div>
      <ul className="kbp-card__features">
        {bulletLines(t(`billing.v2.plan.${plan}.bullets`)).map((line) => (
          <li key={line}><Check size={14} aria-hidden="true" /> {line}</li>
        ))}
      </ul>
    </article>
  );
}

function annualSaving(): { months: number; percent: string } {
  const paid = (["spark", "pro", "max"] as const).map((p) => planInfo(p));
  const months = Math.round(Math.min(...paid.map((p) => 12 - p.annualUsd / p.monthlyUsd)));
  const percent = Math.min(...paid.map((p) => (1 - p.annualUsd / (p.monthlyUsd * 12)) * 100));
  return { months, percent: `−${percent.toFixed(1)}%` };
}

function Plans({ query }: { query: BillingQuery }) {
  const t = useT();
  const navigate = useNavigate();
  const user = authStore((s) => s.user);
  const { checkoutEnabled, trialEnabled } = useBillingSwitches();
  const runtime = useRuntimeConfig();
  const [cycle, setCycle] = useState<BillingCycle>(query.cycle);
  const [notice, setNotice] = useState<string | null>(null);
  const [portalFailed, setPortalFailed] = useState(false);
  const current = normalizePlan(user?.plan);
  const subscriptionStatus = user?.subscription?.status ?? null;
  const trialActive = Boolean(user?.trialEndsAt && Date.parse(user.trialEndsAt) > Date.now());
  const trialConversion = trialActive && current === "spark" && !subscriptionStatus;
  const checkout = usePlanCheckout({
    onPlanChanged: () => {
      setNotice("billing.plan.changed");
      setTimeout(() => window.location.reload(), 5_000);
    },
    onOnboardingRequired: (plan, c) => {
      const params = new URLSearchParams({ plan, cycle: c, trial_intent: "1" });
      if (query.source) params.set("source", query.source);
      void navigate(`/onboarding?${params.toString()}`, { replace: true });
    },
  });

  const startPlan = (plan: CheckoutPlan) => {
    reportPlanSelected(plan, cycle);
    if (!checkoutEnabled) return;
    setNotice(null);
    void checkout.start(plan, cycle);
  };

  // A plan named in the address starts its checkout once, when nothing stands in the way.
  const autoStarted = useRef(false);
  useEffect(() => {
    if (autoStarted.current || !query.plan || !checkoutEnabled || query.trialIntent || query.onboardingIntent || !user) return;
    const verdict = checkoutEligibility({
      subscriptionStatus,
      blockLiveSubscription: true,
      targetPlan: query.plan,
      currentPlan: current,
      trialEndsAt: user.trialEndsAt,
      now: Date.now(),
    });
    if (verdict !== null) return;
    autoStarted.current = true;
    reportPlanSelected(query.plan, cycle);
    void checkout.start(query.plan, cycle);
  }, [query, checkoutEnabled, user, current, subscriptionStatus, cycle, checkout]);

  const cards: Plan[] = ["pro", "spark", "free"];
  if (current === "max" || query.plan === "max") cards.push("max");
  const saving = annualSaving();
  const trialDays = normalizeTrialDays(runtime.trialDays);
  const onPortal = () => void openPortal().then((ok) => setPortalFailed(!ok));
  const open = checkout.checkout;

  return (
    <>
      <header className="kbp-hero">
        <span className="kbp-hero__eyebrow">{t("billing.v2.eyebrow")}</span>
        <h1 id="billing-title">{t("billing.v2.headline")}</h1>
        <p className="kb-muted">{t("billing.v2.subhead")}</p>
        {trialActive && user?.trialEndsAt ? (
          <p className="kb-chip">
            {t(checkoutEnabled ? "billing.v2.trial.active_checkout_open" : "billing.v2.trial.active_checkout_closed", {
              date: new Intl.DateTimeFormat(document.documentElement.lang || "en", { dateStyle: "medium" }).format(new Date(user.trialEndsAt)),
            })}
          </p>
        ) : trialEnabled ? (
          <p className="kb-chip">{t("billing.v2.trial.offer", { days: trialDays })}</p>
        ) : null}
        <div className="kc-cycle kbp-cycle" role="radiogroup" aria-label={t("billing.checkout.cycle_label")}>
          {(["monthly", "annual"] as const).map((c) => (
            <button key={c} type="button" role="radio" aria-checked={cycle === c} className="kc-cycle__option" onClick={() => setCycle(c)} title={c === "annual" ? saving.percent : undefined}>
              {c === "annual" ? t("billing.v2.cycle.annual_save", { months: saving.months }) : t("billing.checkout.cycle_monthly")}
            </button>
          ))}
        </div>
      </header>
      {notice ? <p className="kb-notice" role="status">{t(notice)}</p> : null}
      {checkout.errorKey ? <p className="kb-error kbp-error" role="alert">{t(checkout.errorKey)}</p> : null}
      <section className="kbp-cards" aria-label={t("billing.v2.eyebrow")}>
        {cards.map((plan) => (
          <PlanCard
            key={plan}
            plan={plan}
            cycle={cycle}
            selected={query.plan === plan}
            button={cardButton(plan, current, subscriptionStatus, trialConversion, checkoutEnabled, t)}
            loading={checkout.loadingPlan === plan}
            disabled={checkout.loadingPlan !== null}
            onStart={() => startPlan(plan as CheckoutPlan)}
            portalFailed={portalFailed}
            onPortal={onPortal}
          />
        ))}
      </section>
      {/* Where the packs and passes sections stand; links elsewhere point at these anchors. */}
      <section id="word-packs" className="kbp-anchor" aria-hidden="true" />
      <section id="research-packs" className="kbp-anchor" aria-hidden="true" />
      <section id="page-packs" className="kbp-anchor" aria-hidden="true" />
      <section id="deadline-pass" className="kbp-anchor" aria-hidden="true" />
      {open ? (
        <CheckoutModal
          checkoutUrl={open.url}
          item={open.item}
          onClose={checkout.close}
          onExpired={open.renewed ? undefined : () => void checkout.renew()}
          onCycleChange={(c) => void checkout.switchCycle(c)}
          cycleSwitching={checkout.cycleSwitching}
        />
      ) : null}
    </>
  );
}

export function BillingPage() {
  const t = useT();
  const location = useLocation();
  const navigate = useNavigate();
  const query = useMemo(() => billingQueryFrom(location.search), [location.search]);
  const returning = isReturnMode(query);
  const plan = authStore((s) => s.user?.plan);

  useEffect(() => {
    reportOfferView("billing_page", query.source);
    trackEvent("billing.page_viewed", { plan, source: query.source });
    // Once per visit.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const close = () => {
    if (returning) void navigate(query.trialIntent || query.onboardingIntent ? "/documents" : "/", { replace: true });
    else if (window.history.length > 1) void navigate(-1);
    else void navigate("/", { replace: true });
  };

  return (
    <div className="kbp" role="dialog" aria-modal="true" aria-labelledby="billing-title">
      <Button variant="ghost" size="iconSm" className="kbp__close" aria-label={t("billing.v2.close")} onClick={close}>
        <X size={18} aria-hidden="true" />
      </Button>
      <div className="kbp__inner">
        {returning ? (
          <section className="kbp-return" aria-labelledby="billing-title">
            <span id="billing-title" className="kbp-hero__eyebrow">{t("billing.v2.eyebrow")}</span>
            <CheckoutReturn query={query} />
          </section>
        ) : (
          <Plans query={query} />
        )}
      </div>
    </div>
  );
}

export default BillingPage;
