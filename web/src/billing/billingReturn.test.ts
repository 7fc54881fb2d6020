import { describe, expect, it } from "vitest";
import { billingQueryFrom, retryPath, returnCase, settlesCheckout } from "./billingReturn.ts";
import type { CheckoutReturnRecord } from "./checkoutApi.ts";

const back = billingQueryFrom("?state=return&return_token=tok");
const completed = (kind: string, entitlement: Record<string, unknown> | null): CheckoutReturnRecord => ({
  status: "completed",
  providerStatus: "succeeded",
  kind,
  entitlement,
  attemptedPlan: "pro",
  attemptedInterval: "month",
});

describe("checkout return", () => {
  it.each([
    ["subscription on a paid plan", completed("subscription", { plan: "pro" }), "subscription"],
    ["subscription on a made-up plan", completed("subscription", { plan: "gold" }), "unverified"],
    ["word pack with its balance", completed("word_pack", { wordCreditBalance: 25000 }), "word_pack"],
    ["word pack without its balance", completed("word_pack", { plan: "pro" }), "unverified"],
    ["research pack with its balance", completed("research_pack", { researchPackBalance: 0 }), "research_pack"],
    ["deadline pass with a plan", completed("deadline_pass", { plan: "spark" }), "deadline_pass"],
    ["page pack of any other kind", completed("scan_pack", { pagePackBalance: 50 }), "page_pack"],
    ["completed without an entitlement", completed("subscription", null), "unverified"],
    ["refunded", { ...completed("subscription", null), status: "refunded" }, "refunded"],
    ["failed", { ...completed("subscription", null), status: "failed" }, "failed"],
    ["pending while the card is being asked for again", { ...completed("subscription", null), status: "pending", providerStatus: "Requires_Payment_Method" }, "failed"],
    ["pending while processing", { ...completed("subscription", null), status: "pending", providerStatus: "processing" }, "pending"],
  ] as const)("%s", (_name, record, expected) => {
    expect(returnCase(back, record as CheckoutReturnRecord, false)).toBe(expected);
  });

  it("never shows success without the server's word", () => {
    expect(returnCase(billingQueryFrom("?state=return"), undefined, false)).toBe("unverified");
    expect(returnCase(billingQueryFrom("?status=succeeded"), undefined, false)).toBe("unverified");
    expect(returnCase(back, undefined, true)).toBe("unverified");
    expect(returnCase(billingQueryFrom("?state=cancel&return_token=t"), undefined, false)).toBe("cancelled");
  });

  it("settles the request keys once the purchase is decided either way", () => {
    expect(settlesCheckout(back, completed("subscription", { plan: "pro" }))).toBe(true);
    expect(settlesCheckout(back, { ...completed("subscription", null), status: "pending", providerStatus: "processing" })).toBe(false);
    expect(settlesCheckout(billingQueryFrom("?state=cancel"), undefined)).toBe(true);
  });

  it("retries the attempted plan and cycle", () => {
    expect(retryPath({ ...completed("subscription", null), attemptedPlan: "max", attemptedInterval: "year" })).toBe("/billing?plan=max&cycle=annual");
    expect(retryPath({ ...completed("word_pack", null), attemptedPlan: null })).toBe("/billing");
  });

  it("reads the tier over the plan, and a clean pricing source", () => {
    expect(billingQueryFrom("?plan=max&tier=native&utm_source=Newsletter").plan).toBe("pro");
    expect(billingQueryFrom("?source=bad source").source).toBeNull();
    expect(billingQueryFrom("?utm_source=Newsletter").source).toBe("newsletter");
  });
});
