import { describe, expect, it } from "vitest";
import { compactNumber, resetCountdown, resetHint } from "./format.ts";
import { parseQuotaOverview } from "./quota.ts";
import { usageSummary, visibleFeatures } from "./usageSummary.ts";
import { wordMeter } from "./wordMeter.ts";

const now = Date.parse("2026-06-10T12:00:00Z");
const demo = (extra: Record<string, unknown> = {}, features: Record<string, unknown> = {}) =>
  parseQuotaOverview({
    resetAt: "2026-07-01T00:00:00Z",
    features: {
      translate: { used: 2550, limit: 3000, unit: "words" },
      rewrite: { used: 120, limit: 500, unit: "words", period: "day", resetAt: "2026-06-11T00:00:00Z" },
      grammar: { used: 5000, limit: 5000, unit: "words" },
      cowriter: { used: 3, limit: 10, unit: "messages", period: "day", resetAt: "2026-06-11T00:00:00Z" },
      "research.deep": { used: 0, limit: 0, unit: "times" },
      "draft.generate": { used: 0, limit: 0, unit: "jobs_per_month" },
      citation: { used: 4, limit: null, unit: "lookups" },
      documents: { used: 3, limit: 50, unit: "documents" },
      "plagiarism.preview": { used: 1, limit: 3, unit: "scans" },
      ...features,
    },
    ...extra,
  });

describe("the word meter", () => {
  it.each([
    ["a lane used up and no purchased words", {}, "destructive", true],
    ["a lane used up but purchased words left", { wordCreditBalance: 800 }, "warning", true],
  ])("with %s is %s", (_name, extra, tone, exhausted) => {
    const model = wordMeter(demo(extra), {})!;
    expect([model.top.id, model.tone, model.exhausted, model.value]).toEqual(["grammar", tone, exhausted, "5k/5k"]);
  });

  it("is a warning with under a quarter left, neutral below, and absent without lanes or while metering is off", () => {
    const near = wordMeter(demo({}, { grammar: { used: 3800, limit: 5000, unit: "words" } }), {})!;
    expect([near.top.id, near.tone]).toEqual(["translate", "warning"]);
    const calm = wordMeter(demo({}, { grammar: { used: 10, limit: 5000, unit: "words" }, translate: { used: 10, limit: 3000, unit: "words" } }), {})!;
    expect(calm.tone).toBe("neutral");
    expect(wordMeter(demo({ meteringSuspended: true }), {})).toBeNull();
    expect(wordMeter(parseQuotaOverview({ features: { grammar: { used: 1, limit: null, unit: "words" } } }), {})).toBeNull();
    expect(wordMeter(demo(), { translate: "off" })!.lanes.map((l) => l.id)).toEqual(["rewrite", "grammar"]);
  });

  it("lists the lanes, AI messages and deep research first, then the other limited features; locked ones say so", () => {
    const items = wordMeter(demo(), {})!.items;
    expect(items.map((i) => i.id)).toEqual(["words:translate", "words:rewrite", "words:grammar", "cowriter", "research", "draft.generate", "plagiarism.preview"]);
    expect(items.find((i) => i.id === "research")).toMatchObject({ locked: true });
    expect(items.find((i) => i.id === "words:translate")).toMatchObject({ value: "2.6k/3k", daily: false });
  });
});

describe("the usage popover", () => {
  it("fills each category's share of the bar, leaving a fifth for purchased words", () => {
    const writing = (over: Record<string, unknown>) => usageSummary(demo(over), {}, now).capacity.find((s) => s.id === "writing")!;
    // Writing: (2550 + 120 + 5000) / (3000 + 500 + 5000) of 0.35.
    expect(writing({}).percent).toBeCloseTo((7670 / 8500) * 100 * 0.35, 6);
    expect(writing({}).value).toBe("7.7k/8.5k");
    const withCredits = usageSummary(
      demo({ wordCreditBalance: 2500, wordCreditLots: [{ id: "l", words: 2500, purchasedWords: 10_000, source: "purchase", expiresAt: null }] }),
      {},
      now,
    );
    expect(withCredits.capacity.find((s) => s.id === "writing")!.percent).toBeCloseTo((7670 / 8500) * 100 * 0.35 * 0.8, 6);
    expect(withCredits.capacity.at(-1)).toMatchObject({ id: "purchased", percent: 75 * 0.2 });
  });

  it("shows daily limits with their reset and tone, and names the unlimited features", () => {
    const summary = usageSummary(demo({}, { rewrite: { used: 460, limit: 500, unit: "words", period: "day", resetAt: "2026-06-10T12:30:00Z" } }), {}, now);
    expect(summary.daily).toEqual({
      resetsIn: "30m",
      segments: [
        { id: "rewrite", label: { key: "quota.feature.rewrite" }, value: "460/500", tone: "destructive" },
        { id: "cowriter", label: { key: "quota.feature.cowriter" }, value: "3/10", tone: "primary" },
      ],
    });
    expect(summary.unlimitedLabels).toEqual([{ key: "quota.feature.citation" }]);
    const unlimited = usageSummary(parseQuotaOverview({ meteringSuspended: true, features: { grammar: { used: 1, unit: "words" } } }), {}, now);
    expect([unlimited.allUnlimited, unlimited.capacity, unlimited.meteringSuspended]).toEqual([true, [], true]);
  });

  it("hides a limited documents count, and plagiarism and translation when their tools are off", () => {
    const ids = (tools: Record<string, "on" | "off">) => visibleFeatures(demo(), tools).map(([id]) => id);
    expect(ids({})).not.toContain("documents");
    expect(ids({})).toEqual(expect.arrayContaining(["plagiarism.preview", "translate"]));
    expect(ids({ plagiarism: "off", translate: "off" })).not.toContain("plagiarism.preview");
    expect(ids({ plagiarism: "off", translate: "off" })).not.toContain("translate");
  });
});

describe("numbers and times", () => {
  it.each([
    [999, "999"],
    [2000, "2k"],
    [2500, "2.5k"],
    [2550, "2.6k"],
    [1_250_000, "1.3M"],
  ])("%d reads %s", (n, text) => {
    expect(compactNumber(n)).toBe(text);
  });

  it("counts down to the reset in days and hours, hours and minutes, or minutes", () => {
    const at = (iso: string) => resetCountdown(new Date(iso), now)?.params?.time;
    expect([at("2026-06-13T16:00:00Z"), at("2026-06-13T12:00:00Z"), at("2026-06-10T17:20:00Z"), at("2026-06-10T12:45:00Z")]).toEqual([
      "3d 4h",
      "3d",
      "5h 20m",
      "45m",
    ]);
    expect(resetCountdown(new Date(now - 1), now)).toEqual({ key: "quota.reset.today" });
  });

  it("hints at the reset as today, tomorrow, in days, or a date", () => {
    const date = new Date("2026-06-20T00:00:00Z");
    expect([resetHint(0, date, "en"), resetHint(1, date, "en"), resetHint(7, date, "en")]).toEqual([
      { key: "quota.reset.today" },
      { key: "quota.reset.tomorrow" },
      { key: "quota.reset.in_days", params: { n: 7 } },
    ]);
    expect(resetHint(10, date, "en")).toEqual({ key: "quota.reset.on_date", params: { date: "Jun 20" } });
  });
});
