// What the writer sees on coming back from the provider. The return URL proves
// nothing: only the server's record of the checkout, with an entitlement that fits
// what was bought, shows success.
import type { CheckoutReturnRecord } from "./checkoutApi.ts";

export type ReturnCase =
  | "word_pack"
  | "deadline_pass"
  | "research_pack"
  | "page_pack"
  | "subscription"
  | "cancelled"
  | "refunded"
  | "failed"
  | "pending"
  | "unverified";

export interface BillingQuery {
  state: "return" | "cancel" | null;
  returnToken: string | null;
  status: string | null;
  plan: "spark" | "pro" | "max" | null;
  cycle: "monthly" | "annual";
  trialIntent: boolean;
  onboardingIntent: boolean;
  source: string | null;
}

const SOURCE = /^[a-z0-9][a-z0-9_-]{0,127}$/;

export function billingQueryFrom(search: string | URLSearchParams): BillingQuery {
  const params = typeof search === "string" ? new URLSearchParams(search) : search;
  const stateRaw = params.get("state");
  const tier = params.get("tier");
  const planRaw = tier === "smart" ? "spark" : tier === "native" ? "pro" : params.get("plan");
  const source = (params.get("source") ?? params.get("utm_source") ?? "").trim().toLowerCase();
  return {
    state: stateRaw === "return" || stateRaw === "cancel" ? stateRaw : null,
    returnToken: params.get("return_token") || null,
    status: params.get("status"),
    plan: planRaw === "spark" || planRaw === "pro" || planRaw === "max" ? planRaw : null,
    cycle: params.get("cycle") === "annual" ? "annual" : "monthly",
    trialIntent: params.get("trial_intent") === "1",
    onboardingIntent: params.get("onboarding_intent") === "1",
    source: SOURCE.test(source) ? source : null,
  };
}

export function isReturnMode(query: BillingQuery): boolean {
  return query.state !== null || query.status !== null;
}

const PLAN_IDS = ["spark", "pro", "max"];

export function isVerifiedReturn(record: CheckoutReturnRecord | null | undefined): boolean {
  if (!record || record.status !== "completed" || !record.entitlement) return false;
  const e = record.entitlement;
  switch (record.kind) {
    case "subscription":
      return typeof e.plan === "string" && PLAN_IDS.includes(e.plan);
    case "word_pack":
      return typeof e.wordCreditBalance === "number";
    case "research_pack":
      return typeof e.researchPackBalance === "number";
    case "deadline_pass":
      return typeof e.plan === "string";
    default:
      return typeof e.pagePackBalance === "number";
  }
}

const FAILED_PROVIDER_STATUSES = ["requires_payment_method", "failed", "cancelled"];

export function isPendingFailed(record: CheckoutReturnRecord | null | undefined): boolean {
  return record?.status === "pending" && FAILED_PROVIDER_STATUSES.includes((record.providerStatus ?? "").toLowerCase());
}

/** Every request key goes once the purchase is settled one way or the other. */
export function settlesCheckout(query: BillingQuery, record: CheckoutReturnRecord | null | undefined): boolean {
  if (query.state === "cancel") return true;
  if (isVerifiedReturn(record) || isPendingFailed(record)) return true;
  return record?.status === "failed" || record?.status === "cancelled" || record?.status === "refunded";
}

export function returnCase(query: BillingQuery, record: CheckoutReturnRecord | null | undefined, fetchFailed: boolean): ReturnCase {
  if (isVerifiedReturn(record)) {
    switch (record!.kind) {
      case "word_pack":
        return "word_pack";
      case "deadline_pass":
        return "deadline_pass";
      case "research_pack":
        return "research_pack";
      case "subscription":
        return "subscription";
      default:
        return "page_pack";
    }
  }
  if (query.state === "cancel") return "cancelled";
  if (fetchFailed || !query.returnToken || query.state === null) return "unverified";
  if (!record) return "pending";
  if (record.status === "refunded") return "refunded";
  if (record.status === "failed" || record.status === "cancelled" || isPendingFailed(record)) return "failed";
  if (record.status === "pending") return "pending";
  // "completed" without the entitlement of its kind: never shown as success.
  return "unverified";
}

/** Where "Pay again" goes: the attempted plan and cycle, else the plain billing page. */
export function retryPath(record: CheckoutReturnRecord | null | undefined): string {
  const plan = record?.attemptedPlan;
  if (plan !== "spark" && plan !== "pro" && plan !== "max") return "/billing";
  const cycle = record?.attemptedInterval === "year" ? "annual" : "monthly";
  return `/billing?${new URLSearchParams({ plan, cycle }).toString()}`;
}
