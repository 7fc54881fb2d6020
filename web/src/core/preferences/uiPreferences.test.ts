import { describe, expect, it } from "vitest";
import { parseUiPreferences, showsProviderBadge } from "./uiPreferences.ts";

describe("provider badges", () => {
  it.each([
    ["no answer", undefined, false],
    ["master and module on", { showProviderBadges: { master: true, modules: { translate: true } } }, true],
    ["module on, master off", { showProviderBadges: { master: false, modules: { translate: true } } }, false],
    ["master on, only another module", { showProviderBadges: { master: true, modules: { paraphrase: true } } }, false],
    ["a malformed master", { showProviderBadges: { master: "yes", modules: { translate: true } } }, false],
    ["a malformed record", { showProviderBadges: "all" }, false],
  ])("%s", (_case, answer, shown) => {
    expect(showsProviderBadge(parseUiPreferences(answer), "translate")).toBe(shown);
  });

  it("reads a malformed latency switch as off", () => {
    expect(parseUiPreferences({ latencyDebug: 1 }).latencyDebug).toBe(false);
  });
});
