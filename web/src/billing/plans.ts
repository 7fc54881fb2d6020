// The plan ladder and what each rung gives: prices, the AI quality tier, folder
// depth, the upgrade step from one plan to the next, and the checkout-eligibility
// verdict. Pure data and functions, shared by every surface that sells or gates.
import { normalizePlan, type Plan } from "../core/flags/moduleFlags.ts";

/** AI quality tiers, lowest first. */
export type AiTier = "fluent" | "smart" | "native";

export { normalizePlan, type Plan };

export interface PlanInfo {
  id: Plan;
  rank: number;
  monthlyUsd: number;
  annualUsd: number;
  tier: AiTier;
  /** Deepest allowed folder depth index; root-level folders have depth 0. */
  folderDepth: number;
  badge: "outline" | "soft_warning" | "soft_primary" | "default";
}

export const PLAN_LADDER: readonly PlanInfo[] = [
  { id: "free", rank: 0, monthlyUsd: 0, annualUsd: 0, tier: "fluent", folderDepth: 2, badge: "outline" },
  { id: "spark", rank: 1, monthlyUsd: 19, annualUsd: 190, tier: "smart", folderDepth: 3, badge: "soft_warning" },
  { id: "pro", rank: 2, monthlyUsd: 34, annualUsd: 340, tier: "native", folderDepth: 5, badge: "soft_primary" },
  { id: "max", rank: 3, monthlyUsd: 79, annualUsd: 790, tier: "native", folderDepth: 8, badge: "default" },
];

export type PaidPlan = Exclude<Plan, "free">;
const PAID: readonly PaidPlan[] = ["spark", "pro", "max"];
const TIER_RANK: Record<AiTier, number> = { fluent: 0, smart: 1, native: 2 };

export function planInfo(plan: unknown): PlanInfo {
  const id = normalizePlan(plan);
  return PLAN_LADDER.find((p) => p.id === id)!;
}

/** The plan's display name key ("Free", "Rurov", "Pro", "Max"). */
export function planNameKey(plan: unknown): string {
  return `billing.v2.plan.${normalizePlan(plan)}.name`;
}

export function tierNameKey(tier: AiTier): string {
  return `billing.v2.tier.${tier}`;
}

/** The first paid plan above `current` that reaches at least `minimum`; null on top. */
export function nextPlanUp(current: unknown, minimum: unknown = "spark"): PaidPlan | null {
  const from = planInfo(current).rank;
  const floor = planInfo(minimum).rank;
  return PAID.find((p) => planInfo(p).rank > from && planInfo(p).rank >= floor) ?? null;
}

export function upgradeCtaKey(plan: PaidPlan): string {
  return `quota.cta.upgrade_${plan}`;
}

export function planAllowsTier(plan: unknown, tier: AiTier): boolean {
  return TIER_RANK[tier] <= TIER_RANK[planInfo(plan).tier];
}

function isTier(value: unknown): value is AiTier {
  return value === "fluent" || value === "smart" || value === "native";
}

/** A boost above the plan's own tier wins; anything else leaves the plan's tier. */
export function effectiveTier(plan: unknown, boost: unknown): AiTier {
  const own = planInfo(plan).tier;
  return isTier(boost) && TIER_RANK[boost] > TIER_RANK[own] ? boost : own;
}

export function hasFutureDate(value: unknown, now: number): boolean {
  if (typeof value !== "string" || value === "") return false;
  const at = Date.parse(value);
  return Number.isFinite(at) && at > now;
}

export type CheckoutEligibility = "comped" | "live_subscription" | "on_plan" | "active_trial" | null;

export interface CheckoutEligibilityInput {
  subscriptionStatus: string | null | undefined;
  blockLiveSubscription: boolean;
  targetPlan: string;
  currentPlan: string;
  trialEndsAt: string | null | undefined;
  now: number;
}

const LIVE_STATUSES = ["active", "trialing", "past_due", "paused"];

/** Why a checkout may not start, in order of precedence; null when it may. */
export function checkoutEligibility(input: CheckoutEligibilityInput): CheckoutEligibility {
  if (input.subscriptionStatus === "admin_override") return "comped";
  if (input.blockLiveSubscription && LIVE_STATUSES.includes(input.subscriptionStatus ?? "")) return "live_subscription";
  if (input.targetPlan === input.currentPlan) return "on_plan";
  if (hasFutureDate(input.trialEndsAt, input.now)) return "active_trial";
  return null;
}

/** The plan-card bullets text as a list: one per line, bullet marks and blanks dropped. */
export function bulletLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.replace(/^\s*[•\-*]?\s*/, "").trim())
    .filter((line) => line !== "");
}
