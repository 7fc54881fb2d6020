import { describe, expect, it } from "vitest";
import { acceptableMemory } from "../memory/memoryApi.ts";
import { providerBadge, shouldRetryTiers, tiersRetryDelay, type AiTiersRecord } from "./aiTiers.ts";

const record: AiTiersRecord = { default: "smart", perModule: { cowriter: { smart: { vendor: "Lumen", model: "lumen-pro" }, native: { model: "no vendor" } } } };
const on = { showProviderBadges: { master: true, modules: { cowriter: true } } };

describe("tiers record", () => {
  it.each([
    [0, { status: 0 }, true],
    [1, { status: 503 }, true],
    [0, new Error("offline"), true],
    [0, { status: 404 }, false],
    [2, { status: 500 }, false],
  ])("retry after failure %i of %j: %s", (count, error, expected) => {
    expect(shouldRetryTiers(count, error)).toBe(expected);
  });

  it("waits for the reachability gate when it opens later than the back-off", () => {
    expect(tiersRetryDelay(1, 10_000, 0)).toBe(2000);
    expect(tiersRetryDelay(1, 10_000, 15_000)).toBe(5100);
  });

  it.each([
    ["the record's default when nothing is picked", null, record, on, { tier: "smart", vendor: "Lumen", model: "lumen-pro" }],
    ["nothing when the entry names no vendor", "native", record, on, null],
    ["nothing when badges are off for the tool", null, record, { showProviderBadges: { master: true, modules: {} } }, null],
    ["nothing when the master switch is off", null, record, { showProviderBadges: { master: false, modules: { cowriter: true } } }, null],
    ["nothing before the record is loaded", null, undefined, on, null],
  ] as const)("badge: %s", (_name, selected, rec, prefs, expected) => {
    expect(providerBadge("cowriter", selected, rec, prefs as never)).toEqual(expected);
  });
});

describe("memory text", () => {
  it.each([
    ["x", null],
    ["  x  ", null],
    [" I write in British English ", "I write in British English"],
    ["a".repeat(501), null],
  ])("%j", (text, expected) => {
    expect(acceptableMemory(text)).toBe(expected);
  });
});
