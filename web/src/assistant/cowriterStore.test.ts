import { describe, expect, it } from "vitest";
import { migrateCowriterPreferences, normaliseCowriterPreferences, toggledResearchSources, type ResearchSource } from "./cowriterStore.ts";
import { librarySend } from "./chat/libraryChat.ts";

const RESEARCH_DEFAULTS = { researchMode: "research", researchSources: ["library", "academic", "web"] };

describe("assistant preferences", () => {
  it.each([
    ["version 0 gains auto-accept off", { someOldField: 1 }, 0, { autoAccept: "off" }],
    ["version 0 with a stray autoAccept still starts off", { autoAccept: "on" }, 0, { autoAccept: "off" }],
    ["version 1 keeps the writer's choice", { autoAccept: "on" }, 1, { autoAccept: "on" }],
    ["a damaged value falls back to off", { autoAccept: true }, 1, { autoAccept: "off" }],
    ["nothing stored", null, 0, { autoAccept: "off" }],
  ])("%s", (_name, stored, version, expected) => {
    expect(migrateCowriterPreferences(stored, version)).toEqual({ draftText: "", draftModeOverride: null, ...RESEARCH_DEFAULTS, ...expected });
  });

  it("normalises what it loads", () => {
    expect(normaliseCowriterPreferences({ autoAccept: "sometimes" })).toEqual({ autoAccept: "off", draftText: "", draftModeOverride: null, ...RESEARCH_DEFAULTS });
    expect(normaliseCowriterPreferences({ draftText: "Unsent", draftModeOverride: "ask" })).toMatchObject({ draftText: "Unsent", draftModeOverride: "ask" });
    // A mode without a draft, or an unknown mode, is not kept.
    expect(normaliseCowriterPreferences({ draftText: " ", draftModeOverride: "ask" }).draftModeOverride).toBeNull();
    expect(normaliseCowriterPreferences({ draftText: "x", draftModeOverride: "shout" }).draftModeOverride).toBeNull();
  });

  it.each([
    ["keeps a deep mode and known sources in their order", { researchMode: "deep", researchSources: ["web", "library"] }, { researchMode: "deep", researchSources: ["library", "web"] }],
    ["drops unknown sources", { researchSources: ["web", "gopher"] }, { researchMode: "research", researchSources: ["web"] }],
    ["an empty or damaged list looks everywhere", { researchMode: "wide", researchSources: [] }, RESEARCH_DEFAULTS],
    ["a list that is not a list looks everywhere", { researchSources: "web" }, RESEARCH_DEFAULTS],
  ])("research preferences: %s", (_name, stored, expected) => {
    expect(normaliseCowriterPreferences(stored)).toMatchObject(expected);
  });
});

describe("research sources", () => {
  const all: ResearchSource[] = ["library", "academic", "web"];
  it.each([
    ["switching one off", all, "academic", ["library", "web"]],
    ["switching one back on keeps the fixed order", ["web"], "library", ["library", "web"]],
    ["the last one left stays on", ["academic"], "academic", ["academic"]],
  ] as Array<[string, ResearchSource[], ResearchSource, ResearchSource[]]>)("%s", (_name, current, source, expected) => {
    expect(toggledResearchSources(current, source)).toEqual(expected);
  });

  it.each([
    ["research looks where the writer chose", { researchMode: "research", researchSources: ["library", "web"] }, { skillSlug: null, draftMode: null }, { mode: "edit", sources: ["library", "web"], skillId: null }],
    ["deep research asks the web and runs the report", { researchMode: "deep", researchSources: ["library"] }, { skillSlug: null, draftMode: null }, { mode: "edit", sources: ["web"], skillId: "deep-research" }],
    ["a chosen skill wins over the deep report", { researchMode: "deep", researchSources: all }, { skillSlug: "summarize", draftMode: null }, { mode: "edit", sources: ["web"], skillId: "summarize" }],
    ["a question stays a question", { researchMode: "research", researchSources: all }, { skillSlug: null, draftMode: "ask" }, { mode: "ask", sources: all, skillId: null }],
    ["plan mode is not offered without a document", { researchMode: "research", researchSources: all }, { skillSlug: null, draftMode: "plan" }, { mode: "edit", sources: all, skillId: null }],
  ] as const)("sending: %s", (_name, research, chosen, expected) => {
    expect(librarySend(research as never, chosen as never)).toEqual(expected);
  });
});
