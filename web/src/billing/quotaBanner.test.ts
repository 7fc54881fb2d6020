import { describe, expect, it } from "vitest";
import { parseQuotaOverview } from "./quota.ts";
import { quotaBannerModel } from "./quotaBanner.ts";

const now = Date.parse("2026-06-10T12:00:00Z");
const quota = parseQuotaOverview({
  resetAt: "2026-06-11T09:00:00Z",
  features: {
    rewrite: { used: 500, limit: 500, unit: "words", period: "day", resetAt: "2026-06-10T12:40:00Z" },
    cowriter: { used: 10, limit: 10, unit: "messages", period: "day", resetAt: "2026-06-11T00:00:00Z" },
    grammar: { used: 5000, limit: 5000, unit: "words" },
    "research.deep": { used: 3, limit: 3, unit: "times" },
    "plagiarism.scan": { used: 0, limit: 0, unit: "pages" },
    translate: { used: 10, limit: 3000, unit: "words" },
  },
});
const model = (feature: string, nextPlan: "spark" | null = "spark", packOfferOpen = true) =>
  quotaBannerModel({ overview: quota, feature, nextPlan, packOfferOpen, now });

describe("the quota banner", () => {
  it("shows only for an exhausted feature", () => {
    expect(model("translate")).toBeNull();
    expect(model("synonyms")).toBeNull();
    expect(model("grammar")?.title.key).toBe("quota.banner.title");
  });

  it("says a daily limit resets within the hour, in hours, or tomorrow for a monthly one", () => {
    expect(model("rewrite")).toMatchObject({ title: { key: "quota.banner.title_daily" }, reset: { key: "quota.banner.resets_soon" } });
    expect(model("rewrite")!.body).toMatchObject({ key: "quota.banner.body_daily", count: 500 });
    expect(model("cowriter")!.reset).toEqual({ key: "quota.banner.resets_in_hours", params: { count: 12 } });
    expect(model("grammar")!.reset).toEqual({ key: "quota.banner.resets_tomorrow" });
  });

  it("offers words for word tools only while packs are on offer, and hides on the top plan without them", () => {
    expect([model("grammar")!.buyWords, model("research.deep")!.buyWords, model("grammar", "spark", false)!.buyWords]).toEqual([true, false, false]);
    expect(model("research.deep", null)).toBeNull();
    expect(model("grammar", null, false)).toBeNull();
    expect(model("grammar", null, true)).toMatchObject({ nextPlan: null, buyWords: true });
    expect(model("plagiarism.scan")!.label).toEqual({ key: "quota.feature.plagiarism" });
  });
});
