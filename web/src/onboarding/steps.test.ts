import { afterEach, describe, expect, it } from "vitest";
import { parseOnboardingRecord, type OnboardingRecord } from "./onboardingApi.ts";
import {
  GATE_SNOOZE_MS,
  checkoutIntentPath,
  gateState,
  hiddenStepRecords,
  initialStep,
  isSnoozed,
  landingPath,
  localDay,
  occupationChoices,
  shownSteps,
  snooze,
} from "./steps.ts";

const ALL = ["student", "academic", "teacher", "professional", "creator", "founder", "personal"];

function record(over: { steps?: Readonly<Record<string, string | undefined>>; skipReasons?: string[]; productConfig?: Partial<OnboardingRecord["productConfig"]> } = {}) {
  return parseOnboardingRecord({
    steps: over.steps ?? {},
    skipReasons: over.skipReasons ?? [],
    productConfig: { languageStep: true, personas: ALL, landing: "blank", authorshipDefaultOn: false, ...over.productConfig },
  });
}

describe("the wizard's steps", () => {
  it.each([
    { name: "everything on", config: {}, proficiency: true, shown: [1, 2, 3, 4] },
    { name: "one persona, no language step", config: { languageStep: false, personas: ["academic"] }, proficiency: true, shown: [3, 4] },
    { name: "authorship on by default, proficiency off", config: { authorshipDefaultOn: true }, proficiency: false, shown: [1, 2] },
    { name: "nothing to ask", config: { languageStep: false, personas: ["student"], authorshipDefaultOn: true }, proficiency: false, shown: [] },
  ])("$name shows $shown", ({ config, proficiency, shown }) => {
    expect(shownSteps(record({ productConfig: config }).productConfig, proficiency)).toEqual(shown);
  });

  it.each([
    { name: "a new account starts at 1", steps: {}, nativeMissing: true, shown: [1, 2, 3], first: 1 },
    { name: "a missing native language always starts at 1", steps: { step1IdentityAt: "t", step2AboutYouAt: "t" }, nativeMissing: true, shown: [1, 2, 3], first: 1 },
    { name: "the first unrecorded step", steps: { step1IdentityAt: "t" }, nativeMissing: false, shown: [1, 2, 3], first: 2 },
    { name: "moved forward to a shown step", steps: {}, nativeMissing: false, shown: [3, 4], first: 3 },
    { name: "everything recorded: the last shown step", steps: { step1IdentityAt: "t", step2AboutYouAt: "t", step3GoalAt: "t" }, nativeMissing: false, shown: [1, 2, 3], first: 3 },
    { name: "nothing shown: no step", steps: {}, nativeMissing: true, shown: [], first: null },
  ] as const)("$name", ({ steps, nativeMissing, shown, first }) => {
    expect(initialStep(record({ steps }), nativeMissing, shown)).toBe(first);
  });

  it("records the steps the wizard did not show, the only persona's occupation among them", () => {
    const config = record({ productConfig: { languageStep: false, personas: ["personal"] } }).productConfig;
    expect(hiddenStepRecords(config, [3])).toEqual([
      { step: 1, body: { skipped: true, skipReason: "language_step_disabled" } },
      { step: 2, body: { occupation: "other" } },
      { step: 4, body: { skipped: true, skipReason: "step_4_disabled" } },
      { step: 5, body: { skipped: true, skipReason: "step_5_removed" } },
      { step: 6, body: { skipped: true, skipReason: "step_6_removed" } },
    ]);
  });

  it("offers the occupations of the personas that are on, 'personal' as 'other'", () => {
    expect(occupationChoices(["personal", "academic"])).toEqual(["academic", "other"]);
  });

  it("tolerates a record with missing or malformed parts", () => {
    const parsed = parseOnboardingRecord({ steps: "x", skipReasons: [1, "compact_viewport"], productConfig: { landing: "moon" } });
    expect(parsed.steps).toEqual({});
    expect(parsed.skipReasons).toEqual(["compact_viewport"]);
    expect(parsed.productConfig).toEqual({ languageStep: true, personas: ALL, landing: "blank", authorshipDefaultOn: false });
  });
});

describe("where onboarding lands", () => {
  const base = { landingDocumentId: null, welcomeDocumentId: null, cowriterOff: false, searchOff: false, documentsOff: false, draftsEnabled: true };
  it.each([
    [{ ...base, landing: "blank", landingDocumentId: "L" }, "/documents/L"],
    [{ ...base, landing: "blank", welcomeDocumentId: "W" }, "/documents/W"],
    [{ ...base, landing: "blank" }, "/documents/new"],
    [{ ...base, landing: "cowriter", cowriterOff: true, landingDocumentId: "L" }, "/documents/L"],
    [{ ...base, landing: "research" }, "/search"],
    [{ ...base, landing: "draft", draftsEnabled: false, landingDocumentId: "L" }, "/documents/L"],
  ] as const)("%j", (input, path) => {
    expect(landingPath(input)).toBe(path);
  });

  it("takes a plan only with a trial or onboarding intent", () => {
    expect(checkoutIntentPath("?plan=pro&cycle=annual&trial_intent=1")).toBe("/billing?plan=pro&cycle=annual");
    expect(checkoutIntentPath("?plan=pro")).toBeNull();
  });
});

describe("the compact gate", () => {
  const NOW = Date.parse("2026-12-17T12:00:00Z");
  afterEach(() => localStorage.clear());

  it.each([
    { name: "native missing: shown however often it was put off", native: null, skips: 5, snoozed: true, state: "show" },
    { name: "native 'other' counts as missing", native: "other", skips: 0, snoozed: true, state: "show" },
    { name: "put off twice: never again", native: "es", skips: 2, snoozed: false, state: "dismissed_limit" },
    { name: "put off once and snoozed", native: "es", skips: 1, snoozed: true, state: "snoozed" },
    { name: "put off once, snooze over", native: "es", skips: 1, snoozed: false, state: "show" },
  ])("$name", ({ native, skips, snoozed, state }) => {
    const r = record({ skipReasons: [...Array(skips).fill("compact_viewport"), "step_4_skip"] });
    expect(gateState(r, native, snoozed)).toBe(state);
  });

  it("counts a snooze only while it is ahead and within its length: a month ahead does not count", () => {
    snooze("k", GATE_SNOOZE_MS, NOW);
    expect(isSnoozed("k", GATE_SNOOZE_MS, NOW + 1000)).toBe(true);
    expect(isSnoozed("k", GATE_SNOOZE_MS, NOW + GATE_SNOOZE_MS + 1)).toBe(false);
    localStorage.setItem("k", String(NOW + 30 * 24 * 60 * 60 * 1000));
    expect(isSnoozed("k", GATE_SNOOZE_MS, NOW)).toBe(false);
    localStorage.setItem("k", "soon");
    expect(isSnoozed("k", GATE_SNOOZE_MS, NOW)).toBe(false);
  });
});

describe("the set-up deadline is the writer's own calendar day", () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it.each([
    // 08:30 on the 18th in Auckland (UTC+13) is still the 17th in UTC.
    ["Pacific/Auckland", "2026-12-17T19:30:00Z", "2026-12-18"],
    // 20:00 on the 17th in Honolulu (UTC-10) is already the 18th in UTC.
    ["Pacific/Honolulu", "2026-12-18T06:00:00Z", "2026-12-17"],
  ])("in %s at %s the day is %s", (tz, instant, day) => {
    process.env.TZ = tz;
    const date = new Date(instant);
    expect(date.toISOString().slice(0, 10)).not.toBe(day);
    expect(localDay(date)).toBe(day);
  });
});
