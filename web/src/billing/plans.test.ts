import { describe, expect, it } from "vitest";
import { checkoutEligibility, effectiveTier, nextPlanUp, planAllowsTier } from "./plans.ts";

describe("the plan ladder", () => {
  it.each([
    ["free", undefined, "spark"],
    ["free", "pro", "pro"],
    ["spark", undefined, "pro"],
    ["pro", "spark", "max"],
    ["max", undefined, null],
    ["gold", undefined, "spark"],
  ])("next plan up from %s with minimum %s is %s", (current, minimum, next) => {
    expect(nextPlanUp(current, minimum)).toBe(next);
  });

  it("allows tiers by plan and lets only a higher boost raise the tier", () => {
    expect([planAllowsTier("free", "smart"), planAllowsTier("spark", "smart"), planAllowsTier("spark", "native"), planAllowsTier("max", "native")]).toEqual([
      false,
      true,
      false,
      true,
    ]);
    expect(effectiveTier("free", "native")).toBe("native");
    expect(effectiveTier("pro", "smart")).toBe("native");
    expect(effectiveTier("spark", null)).toBe("smart");
  });
});

describe("checkout eligibility", () => {
  const now = Date.parse("2026-06-01T00:00:00Z");
  const base = { subscriptionStatus: null, blockLiveSubscription: false, targetPlan: "pro", currentPlan: "free", trialEndsAt: null, now };
  it.each([
    ["nothing in the way", {}, null],
    ["an admin override, whatever the target", { subscriptionStatus: "admin_override", targetPlan: "free" }, "comped"],
    ["a live subscription when blocked", { subscriptionStatus: "past_due", blockLiveSubscription: true }, "live_subscription"],
    ["a live subscription when not blocked", { subscriptionStatus: "active" }, null],
    ["the current plan", { targetPlan: "free" }, "on_plan"],
    ["a trial that ends later", { trialEndsAt: "2026-06-03T00:00:00Z" }, "active_trial"],
    ["a trial on the current plan: on_plan comes first", { trialEndsAt: "2026-06-03T00:00:00Z", targetPlan: "free" }, "on_plan"],
    ["a trial already over", { trialEndsAt: "2026-05-30T00:00:00Z" }, null],
    ["an unreadable trial end", { trialEndsAt: "soon" }, null],
  ])("%s", (_name, over, verdict) => {
    expect(checkoutEligibility({ ...base, ...over })).toBe(verdict);
  });
});
