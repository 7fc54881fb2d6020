// What the upgrade modal shows for a context, the user's plan and the switches: the
// word-pack wall, the next plan, or only the closed-checkout notice; and its texts.
import { nextPlanUp, normalizePlan, planNameKey, type PaidPlan, type Plan } from "./plans.ts";
import { WORD_METERED } from "./quota.ts";
import type { UpgradeContext } from "./upgradeStore.ts";

export type UpgradeModalView = "wall" | "plan" | "checkout_disabled";

export interface UpgradeViewInput {
  context: UpgradeContext;
  feature: string | null;
  minPlan: string | null;
  plan: Plan;
  checkoutEnabled: boolean;
}

/** A catalogue text whose placeholders are themselves catalogue texts (plan names). */
export interface TextRef {
  key: string;
  keyParams?: Record<string, string>;
}

export interface UpgradeViewModel {
  view: UpgradeModalView;
  minPlan: Plan;
  nextPlan: PaidPlan | null;
  /** The plan the modal sells: the next plan, only while checkout is open. */
  offeredPlan: PaidPlan | null;
  badge: TextRef;
  title: TextRef;
  body: TextRef;
}

const KNOWN_CONTEXTS: readonly UpgradeContext[] = [
  "quota_exceeded",
  "tier_smart",
  "tier_native",
  "cowriter",
  "plagiarism",
  "templates",
  "references",
  "trial_expired",
  "web_research",
  "general",
];

export function knownContext(context: string): UpgradeContext {
  return (KNOWN_CONTEXTS as readonly string[]).includes(context) ? (context as UpgradeContext) : "general";
}

function minimumPlan(context: UpgradeContext, minPlan: string | null): Plan {
  if (minPlan) return normalizePlan(minPlan);
  return context === "tier_native" ? "pro" : "spark";
}

function quotaBody(next: PaidPlan | null): TextRef {
  return next
    ? { key: "upgrade.modal.body.quota_exceeded", keyParams: { plan: planNameKey(next) } }
    : { key: "upgrade.modal.body.top_plan" };
}

function bodyOf(context: UpgradeContext, plan: Plan, next: PaidPlan | null): TextRef {
  if (context === "quota_exceeded") return quotaBody(next);
  if (context === "cowriter") return plan === "free" ? { key: "upgrade.modal.body.cowriter" } : quotaBody(next);
  if (context === "web_research") return { key: "discovery.web.locked_body" };
  return { key: `upgrade.modal.body.${context}` };
}

export function upgradeView(input: UpgradeViewInput): UpgradeViewModel {
  const context = knownContext(input.context);
  const minPlan = minimumPlan(context, input.minPlan);
  const nextPlan = nextPlanUp(input.plan, minPlan);
  const offeredPlan = input.checkoutEnabled ? nextPlan : null;
  // A word-metered limit is met with word packs whatever the list holds: the wall
  // itself says when packs are loading or not on offer.
  const wall = context === "quota_exceeded" && input.feature !== null && WORD_METERED.includes(input.feature);
  const view: UpgradeModalView = wall ? "wall" : input.checkoutEnabled ? "plan" : "checkout_disabled";
  return {
    view,
    minPlan,
    nextPlan,
    offeredPlan,
    badge: { key: `upgrade.modal.badge.${context}` },
    title: { key: context === "web_research" ? "discovery.web.locked_title" : `upgrade.modal.title.${context}` },
    body: bodyOf(context, input.plan, nextPlan),
  };
}

/** Where "View plans" leads: the billing page, on the tier a tier prompt asked about. */
export function viewPlansPath(context: UpgradeContext): string {
  if (context === "tier_smart") return "/billing?tier=smart";
  if (context === "tier_native") return "/billing?tier=native";
  return "/billing";
}
