import { describe, expect, it } from "vitest";
import { canUseIn, mostConstrained, parseQuotaOverview, urgencyLevel, wordCredits, type QuotaOverview } from "./quota.ts";

function overview(features: Record<string, unknown>, extra: Record<string, unknown> = {}): QuotaOverview {
  return parseQuotaOverview({ resetAt: "2026-07-01T00:00:00Z", features, ...extra });
}

const base = overview({
  grammar: { used: 5000, limit: 5000, unit: "words" },
  translate: { used: 2550, limit: 3000, unit: "words", creditWords: 1000 },
  rewrite: { used: 95, limit: 100, unit: "words", period: "day" },
  "research.deep": { used: 0, limit: 0, unit: "times" },
  citation: { used: 40, limit: null, unit: "lookups" },
  cowriter: { used: 10, unit: "messages" },
});

describe("canUse", () => {
  it.each([
    ["an unlisted feature", base, "synonyms", 1, true],
    ["an unlimited feature (null limit)", base, "citation", 10_000, true],
    ["an unlimited feature (no limit field)", base, "cowriter", 10_000, true],
    ["a feature not in the plan, even unused", base, "research.deep", 1, false],
    ["a use that ends exactly at the limit", base, "rewrite", 5, true],
    ["a use one past the limit", base, "rewrite", 6, false],
    ["a used-up feature", base, "grammar", 1, false],
    ["purchased words on top of the limit", base, "translate", 1450, true],
    ["one word past limit and purchased words", base, "translate", 1451, false],
    ["any feature while the overview has not loaded", undefined, "grammar", 1, true],
    ["a used-up feature while metering is suspended", overview({ grammar: { used: 9, limit: 1, unit: "words" } }, { meteringSuspended: true }), "grammar", 1, true],
  ])("%s", (_name, quota, feature, amount, expected) => {
    expect(canUseIn(quota, feature, amount)).toBe(expected);
  });
});

describe("urgency", () => {
  it.each([
    [{ used: 0, limit: 100 }, "quiet"],
    [{ used: 49, limit: 100 }, "quiet"],
    [{ used: 50, limit: 100 }, "notice"],
    [{ used: 80, limit: 100 }, "warning"],
    [{ used: 95, limit: 100 }, "urgent"],
    [{ used: 100, limit: 100 }, "exhausted"],
    [{ used: 130, limit: 100 }, "exhausted"],
    [{ used: 0, limit: 0 }, "exhausted"],
    [{ used: 10, limit: null }, "quiet"],
  ])("%o is %s", (usage, level) => {
    expect(urgencyLevel(overview({ f: { ...usage, unit: "words" } }), "f")).toBe(level);
  });

  it("is quiet for a feature the overview does not list", () => {
    expect(urgencyLevel(base, "synonyms")).toBe("quiet");
  });
});

describe("the overview answer", () => {
  it("drops the hidden export feature and damaged entries, keeping the rest", () => {
    const parsed = overview({
      export: { used: 1, limit: 2, unit: "times" },
      broken: "nope",
      grammar: { used: 1, limit: 10, unit: "words", period: "week" },
    });
    expect(Object.keys(parsed.features)).toEqual(["grammar"]);
    expect(parsed.features.grammar!.period).toBe("month");
    expect(parsed.wordCreditBalance).toBe(0);
  });

  it("ranks the most constrained feature among positive limits; locked features do not win", () => {
    expect(mostConstrained(base)?.id).toBe("grammar");
    expect(mostConstrained(overview({ a: { used: 0, limit: 0, unit: "x" }, b: { used: 1, limit: 10, unit: "x" } }))?.id).toBe("b");
    expect(mostConstrained(overview({ a: { used: 3, limit: null, unit: "x" } }))).toBeNull();
  });
});

describe("purchased words", () => {
  const now = Date.parse("2026-06-10T12:00:00Z");
  const lots = (expiresAt: string, balance: number) =>
    overview(
      { translate: { used: 0, limit: 3000, unit: "words" }, rewrite: { used: 0, limit: 500, unit: "words" }, grammar: { used: 0, limit: 5000, allowance: 4000, unit: "words" } },
      { wordCreditBalance: balance, wordCreditLots: [{ id: "l1", words: balance, purchasedWords: 10_000, source: "purchase", expiresAt }] },
    );

  it("counts spent words, the next expiry and a balance under a tenth of the lanes' allowances", () => {
    const credits = wordCredits(lots("2026-06-17T12:00:00Z", 700), now);
    expect(credits).toMatchObject({ balance: 700, total: 10_000, spent: 9300, daysToExpiry: 7, expiringSoon: true, lowBalance: true });
    expect(wordCredits(lots("2026-06-18T12:00:01Z", 751), now)).toMatchObject({ daysToExpiry: 9, expiringSoon: false, lowBalance: false });
  });
});
