import { describe, expect, it } from "vitest";
import type { Plan } from "./plans.ts";
import type { UpgradeContext } from "./upgradeStore.ts";
import { upgradeView, viewPlansPath } from "./upgradeView.ts";

type Row = [UpgradeContext, Plan, string | null, boolean, string, string | null, string];

describe("the upgrade modal's view", () => {
  // context, plan, feature, checkoutEnabled -> view, offered plan, body key
  it.each<Row>([
    ["quota_exceeded", "free", "grammar", true, "wall", "spark", "upgrade.modal.body.quota_exceeded"],
    ["quota_exceeded", "free", "grammar", false, "wall", null, "upgrade.modal.body.quota_exceeded"],
    ["quota_exceeded", "spark", "aidetect", true, "wall", "pro", "upgrade.modal.body.quota_exceeded"],
    ["quota_exceeded", "free", "research.deep", true, "plan", "spark", "upgrade.modal.body.quota_exceeded"],
    ["quota_exceeded", "free", "research.deep", false, "checkout_disabled", null, "upgrade.modal.body.quota_exceeded"],
    ["quota_exceeded", "free", null, true, "plan", "spark", "upgrade.modal.body.quota_exceeded"],
    ["quota_exceeded", "max", "cowriter", true, "plan", null, "upgrade.modal.body.top_plan"],
    ["quota_exceeded", "max", "translate", true, "wall", null, "upgrade.modal.body.top_plan"],
    ["cowriter", "free", "cowriter", true, "plan", "spark", "upgrade.modal.body.cowriter"],
    ["cowriter", "spark", "cowriter", true, "plan", "pro", "upgrade.modal.body.quota_exceeded"],
    ["tier_native", "free", null, true, "plan", "pro", "upgrade.modal.body.tier_native"],
    ["tier_smart", "free", null, false, "checkout_disabled", null, "upgrade.modal.body.tier_smart"],
    ["web_research", "free", "research.web", true, "plan", "spark", "discovery.web.locked_body"],
    ["general", "pro", null, true, "plan", "max", "upgrade.modal.body.general"],
  ])("%s on %s for %s with checkout %s: %s, offers %s", (context, plan, feature, checkoutEnabled, view, offered, body) => {
    const model = upgradeView({ context, plan, feature, minPlan: null, checkoutEnabled });
    expect([model.view, model.offeredPlan, model.body.key]).toEqual([view, offered, body]);
  });

  it("names the next plan in the quota text and honours an explicit minimum plan", () => {
    expect(upgradeView({ context: "quota_exceeded", plan: "spark", feature: "grammar", minPlan: null, checkoutEnabled: true }).body).toEqual({
      key: "upgrade.modal.body.quota_exceeded",
      keyParams: { plan: "billing.v2.plan.pro.name" },
    });
    const model = upgradeView({ context: "templates", plan: "free", feature: null, minPlan: "max", checkoutEnabled: true });
    expect([model.minPlan, model.nextPlan, model.title.key]).toEqual(["max", "max", "upgrade.modal.title.templates"]);
  });

  it("treats an unknown context as general, and leads tier prompts to their tier on the billing page", () => {
    const model = upgradeView({ context: "mystery" as UpgradeContext, plan: "free", feature: null, minPlan: null, checkoutEnabled: false });
    expect([model.badge.key, model.title.key]).toEqual(["upgrade.modal.badge.general", "upgrade.modal.title.general"]);
    expect([viewPlansPath("tier_smart"), viewPlansPath("tier_native"), viewPlansPath("quota_exceeded")]).toEqual([
      "/billing?tier=smart",
      "/billing?tier=native",
      "/billing",
    ]);
  });
});
