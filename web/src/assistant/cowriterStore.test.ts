import { describe, expect, it } from "vitest";
import { migrateCowriterPreferences, normaliseCowriterPreferences } from "./cowriterStore.ts";

describe("assistant preferences", () => {
  it.each([
    ["version 0 gains auto-accept off", { someOldField: 1 }, 0, { autoAccept: "off" }],
    ["version 0 with a stray autoAccept still starts off", { autoAccept: "on" }, 0, { autoAccept: "off" }],
    ["version 1 keeps the writer's choice", { autoAccept: "on" }, 1, { autoAccept: "on" }],
    ["a damaged value falls back to off", { autoAccept: true }, 1, { autoAccept: "off" }],
    ["nothing stored", null, 0, { autoAccept: "off" }],
  ])("%s", (_name, stored, version, expected) => {
    expect(migrateCowriterPreferences(stored, version)).toEqual({ draftText: "", draftModeOverride: null, ...expected });
  });

  it("normalises what it loads", () => {
    expect(normaliseCowriterPreferences({ autoAccept: "sometimes" })).toEqual({ autoAccept: "off", draftText: "", draftModeOverride: null });
    expect(normaliseCowriterPreferences({ draftText: "Unsent", draftModeOverride: "ask" })).toMatchObject({ draftText: "Unsent", draftModeOverride: "ask" });
    // A mode without a draft, or an unknown mode, is not kept.
    expect(normaliseCowriterPreferences({ draftText: " ", draftModeOverride: "ask" }).draftModeOverride).toBeNull();
    expect(normaliseCowriterPreferences({ draftText: "x", draftModeOverride: "shout" }).draftModeOverride).toBeNull();
  });
});
