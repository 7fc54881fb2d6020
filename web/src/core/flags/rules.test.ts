import { describe, expect, it } from "vitest";
import { normalizePlan, pageFlagsFrom, toolFlagsFrom } from "./moduleFlags.ts";
import { needsNativeLanguage, needsOnboarding, deferredOnCompact } from "./onboardingRules.ts";
import { runtimeConfigFrom, runtimeSwitch } from "./runtimeConfig.ts";

describe("module flag answers", () => {
  it.each([
    [{ graph: false }, "graph", "off"],
    [{ graph: "off" }, "graph", "off"],
    [{ vocabulary: "under_construction" }, "vocabulary", "under_construction"],
    [{ vocabulary: true }, "vocabulary", "on"],
    [{ vocabulary: "beta" }, "vocabulary", "on"], // unknown values count as on
    [{ notes: null }, "notes", "on"],
    [{}, "vocabulary", "off"], // a key the answer lacks keeps its default
    [null, "documents", "on"],
  ] as const)("%j gives %s = %s", (answer, key, state) => {
    expect(pageFlagsFrom(answer)[key]).toBe(state);
  });

  it("never lets the answer switch the review tool, which follows the runtime switch", () => {
    const tools = toolFlagsFrom({ review: "off", grammar: "under_construction", unknown_tool: "off" }, ["review", "grammar", "translate"]);
    expect(tools.review).toBe("on");
    expect(tools.grammar).toBe("under_construction");
    expect(tools.translate).toBe("on");
    expect(tools).not.toHaveProperty("unknown_tool");
  });

  it.each([
    ["pro", "pro"],
    ["spark", "spark"],
    ["max", "max"],
    ["enterprise", "free"],
    [undefined, "free"],
  ])("plan %s is asked for as %s", (plan, expected) => {
    expect(normalizePlan(plan)).toBe(expected);
  });
});

describe("runtime configuration answers", () => {
  it("keeps only fields of the right type and leaves missing ones to the defaults", () => {
    const config = runtimeConfigFrom({ underConstruction: "yes", betaModeEnabled: false, trialDays: 14, enabledTemplateIds: ["a", 3] });
    expect(config).toEqual({ betaModeEnabled: false, trialDays: 14, enabledTemplateIds: ["a"] });
    expect(runtimeSwitch(config, "underConstruction")).toBe(false);
    expect(runtimeSwitch(config, "passwordLoginEnabled")).toBe(false);
    expect(runtimeSwitch(null, "betaModeEnabled")).toBe(true);
  });
});

describe("onboarding rules", () => {
  const base = { id: "u1", nativeLanguage: "ru", onboardingCompleted: true, createdAt: "2026-09-01T00:00:00Z" };
  it.each([
    ["no native language", { ...base, nativeLanguage: null }, true],
    ["completed", base, false],
    ["not completed, created on the cut-over", { ...base, onboardingCompleted: false, createdAt: "2026-08-18T00:00:00.000Z" }, true],
    ["not completed, created just before it", { ...base, onboardingCompleted: false, createdAt: "2026-08-17T23:59:59Z" }, false],
    ["not completed, unparsable creation time", { ...base, onboardingCompleted: false, createdAt: "soon" }, false],
  ])("%s", (_name, profile, expected) => {
    expect(needsOnboarding(profile)).toBe(expected);
  });

  it("asks for a native language only for a loaded profile without one", () => {
    expect(needsNativeLanguage({ id: "u1", nativeLanguage: null })).toBe(true);
    expect(needsNativeLanguage({ nativeLanguage: null })).toBe(false);
    expect(needsNativeLanguage(base)).toBe(false);
  });

  it("counts onboarding as deferred after two compact-screen skips", () => {
    expect(deferredOnCompact(["compact_viewport", "other"])).toBe(false);
    expect(deferredOnCompact(["compact_viewport", "other", "compact_viewport"])).toBe(true);
  });
});
