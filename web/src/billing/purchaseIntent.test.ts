import { describe, expect, it } from "vitest";
import { packIdFrom, packUrl, planIntentFrom, planUrl } from "./purchaseIntent.ts";

describe("plan intent", () => {
  it.each([
    ["?plan=pro&cycle=annual&source=Pricing_Page", { plan: "pro", cycle: "annual", source: "pricing_page" }],
    ["?plan=spark&cycle=weekly&source=-ad", { plan: "spark", cycle: null, source: null }],
    ["?plan=free", null],
    ["?plan=deadline_pass", null],
  ])("%s", (search, intent) => {
    expect(planIntentFrom(search)).toEqual(intent);
  });

  it("builds the address for checkout, billing and a trip through onboarding", () => {
    const intent = { plan: "pro", cycle: "monthly", source: "upgrade_modal_general" } as const;
    expect(planUrl(intent, { target: "checkout" })).toBe("/checkout?plan=pro&cycle=monthly&source=upgrade_modal_general");
    expect(planUrl(intent, { target: "billing", throughOnboarding: true, onboardingIntent: true })).toBe(
      "/onboarding?plan=pro&cycle=monthly&source=upgrade_modal_general&onboarding_intent=1",
    );
    expect(planUrl({ plan: "max", cycle: null, source: null }, { target: "billing", throughOnboarding: true })).toBe("/onboarding?plan=max&trial_intent=1");
    expect(planUrl(null, { target: "billing" })).toBe("/billing");
  });
});

describe("pack intent", () => {
  it("knows the pack ids and takes the deadline-pass plan for the week pass", () => {
    expect([packIdFrom(" Words_25K "), packIdFrom("deadline_pass"), packIdFrom("words_1m")]).toEqual(["words_25k", "pass_7d", null]);
  });

  it.each([
    ["research_25", "checkout", "quota_wall", "/checkout?pack=research_25&source=quota_wall"],
    ["mega_page_bundle", "checkout", null, "/billing#page-packs"],
    ["research_99", "billing", null, "/billing#research-packs"],
    ["pass_30d", "billing", "meter", "/billing?source=meter#deadline-pass"],
    ["words_99k", "billing", null, "/billing#word-packs"],
  ] as const)("%s to %s", (pack, target, source, url) => {
    expect(packUrl(pack, { target, source })).toBe(url);
  });
});
