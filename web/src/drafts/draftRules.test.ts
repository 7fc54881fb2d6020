import { describe, expect, it } from "vitest";
import type { DraftRun } from "./draftsApi.ts";
import {
  defaultSourceFilters,
  elapsedLabel,
  ERASE_MS,
  etaLabel,
  HOLD_MS,
  moveSection,
  newSectionKey,
  PAUSE_MS,
  progressPercent,
  progressSteps,
  quotaBadge,
  remainingSeconds,
  sourceSettingsOf,
  toggleSourceKind,
  TYPE_MS,
  typingFrame,
} from "./draftRules.ts";
import { academicSearchDefault, draftTemplateOptions, promptHint } from "./draftTemplates.ts";

const sections = (n: number) => Array.from({ length: n }, (_, i) => ({ key: `s${i + 1}`, title: `Part ${i + 1}`, description: "" }));
function run(fields: Partial<DraftRun>): DraftRun {
  return { id: "r1", documentId: "d1", status: "running", outline: [], progress: {}, sources: [], referencesRedacted: false, ...fields };
}

describe("draft progress", () => {
  it("with three of six sections done after 165 s, three remain at 40 s each: about 2 min", () => {
    const r = run({ outline: sections(6), progress: { s1: "done", s2: "done", s3: "done" }, sources: [{ title: "A", year: 2020 }] });
    expect(remainingSeconds(r, 165)).toBe(120);
    expect(etaLabel(remainingSeconds(r, 165))).toEqual({ key: "draft.progress.eta_minutes", params: { count: 2 } });
  });

  it.each([
    ["nothing done yet, 10 s in: the start's rest plus 35 s a section", 10, {}, 35 + 4 * 35],
    ["one done quickly: at least 10 s a section", 50, { s1: "done" }, 3 * 10],
    ["all done: nothing left to show", 300, { s1: "done", s2: "done", s3: "done", s4: "failed" }, null],
  ])("%s", (_name, elapsed, progress, left) => {
    expect(remainingSeconds(run({ outline: sections(4), progress }), elapsed)).toBe(left);
  });

  it("marks the plan, the sources and the next section to write", () => {
    const planning = progressSteps(run({ status: "pending" }));
    expect(planning.map((s) => s.state)).toEqual(["active", "todo"]);
    expect(progressPercent(planning)).toBe(6);

    const writing = progressSteps(run({ outline: sections(3), progress: { s1: "done", s2: "failed" }, sources: [{ title: "A", year: 2020 }] }));
    expect(writing.map((s) => [s.key, s.state])).toEqual([
      ["__plan", "done"],
      ["__sources", "done"],
      ["s1", "done"],
      ["s2", "failed"],
      ["s3", "active"],
    ]);
    expect(progressPercent(writing)).toBe(80);
    // Before sources are known no section is being written yet.
    expect(progressSteps(run({ outline: sections(2) })).map((s) => s.state)).toEqual(["done", "active", "todo", "todo"]);
  });

  it("shows elapsed time as m:ss", () => {
    expect(elapsedLabel(0)).toBe("0:00");
    expect(elapsedLabel(65.9)).toBe("1:05");
  });
});

describe("outline editing", () => {
  it("adds sections with keys no other section has, and moves within bounds", () => {
    const outline = [{ key: "usr_2_2", title: "A", description: "" }];
    const key = newSectionKey(outline);
    expect(key).not.toBe("usr_2_2");
    expect(newSectionKey(sections(2))).toBe("usr_3_4");
    const moved = moveSection(sections(3), 0, 1);
    expect(moved.map((s) => s.key)).toEqual(["s2", "s1", "s3"]);
    expect(moveSection(sections(3), 2, 1).map((s) => s.key)).toEqual(["s1", "s2", "s3"]);
  });
});

describe("the start form's choices", () => {
  it("leaves e-mails out and falls back to the built-in list when the server has none", () => {
    const groups = draftTemplateOptions([
      { id: "a", name: "Essay", category: "academic_document", subcategory: null },
      { id: "b", name: "Ask a professor", category: "academic_email", subcategory: null },
    ]);
    expect(groups.flatMap((g) => g.templates.map((t) => t.id))).toEqual(["a"]);
    expect(draftTemplateOptions([]).flatMap((g) => g.templates)).toHaveLength(15);
  });

  it.each([
    ["auto", true],
    ["tpl_argumentative_essay", true],
    ["tpl_academic_postdoc_cover_letter", false],
    ["a", true],
    ["biz", false],
  ])("academic search starts %s → %s", (id, on) => {
    const groups = draftTemplateOptions([
      { id: "a", name: "Essay", category: "academic_document", subcategory: null },
      { id: "biz", name: "Update", category: "business_document", subcategory: null },
    ]);
    expect(academicSearchDefault(id, groups)).toBe(on);
  });

  it.each([
    ["", "auto", "draft.wizard.prompt_empty_hint"],
    ["rivers", "auto", "draft.wizard.prompt_hint"],
    ["How river deltas grow and shrink with sea level", "auto", "draft.wizard.prompt_good"],
    ["I studied biology in Lima and want a master's", "tpl_student_statement_of_purpose", "draft.wizard.facts_hint"],
  ])("the hint under %j", (prompt, tpl, key) => {
    expect(promptHint(prompt, tpl)).toBe(key);
  });
});

describe("source settings sent with a start", () => {
  const now = new Date("2026-06-01T12:00:00Z");
  const base = defaultSourceFilters(true, now);
  it.each([
    ["all years, any citations: no bounds sent", base, { academic: true, citationMode: "auto", includePreprints: false, peerReviewedOnly: false }],
    ["last 5 years: five years back to this one", { ...base, years: "last5" as const }, { yearFrom: 2021, yearTo: 2026 }],
    ["custom range as typed", { ...base, years: "custom" as const, yearFrom: 2010, yearTo: 2015 }, { yearFrom: 2010, yearTo: 2015 }],
    ["a custom range typed backwards is read the right way round", { ...base, years: "custom" as const, yearFrom: 2020, yearTo: 2011 }, { yearFrom: 2011, yearTo: 2020 }],
    ["years outside the fields' limits, or cleared, come inside them", { ...base, years: "custom" as const, yearFrom: 1066, yearTo: Number.NaN }, { yearFrom: 1900, yearTo: 2026 }],
    ["a citation floor only when above 0", { ...base, minCitations: 20 }, { minCitations: 20 }],
    ["academic search off sends no filters, whatever was set before", { ...base, academic: false, years: "last5" as const, minCitations: 50, includePreprints: true }, { academic: false, includePreprints: false, peerReviewedOnly: false }],
  ])("%s", (_name, filters, expected) => {
    const sent = sourceSettingsOf(filters, now);
    expect(sent).toMatchObject(expected);
    if (filters.years === "all" || !filters.academic) expect(sent).not.toHaveProperty("yearFrom");
    if (!filters.academic || filters.minCitations === 0) expect(sent).not.toHaveProperty("minCitations");
  });

  it("peer-reviewed only and preprints turn each other off", () => {
    const withPreprints = toggleSourceKind(base, "includePreprints", true);
    const peer = toggleSourceKind(withPreprints, "peerReviewedOnly", true);
    expect([peer.peerReviewedOnly, peer.includePreprints]).toEqual([true, false]);
    expect(toggleSourceKind(peer, "peerReviewedOnly", false)).toMatchObject({ peerReviewedOnly: false, includePreprints: false });
    // Never both sent, even from a state built by hand.
    expect(sourceSettingsOf({ ...base, peerReviewedOnly: true, includePreprints: true }, now)).toMatchObject({ peerReviewedOnly: true, includePreprints: false });
  });
});

describe("quota badge", () => {
  it.each([
    ["no overview yet", undefined, null],
    ["unlimited plan", { used: 3, limit: null }, null],
    ["limited plan", { used: 2, limit: 5 }, { used: 2, limit: 5 }],
    ["plan without drafts", { used: 0, limit: 0 }, { used: 0, limit: 0 }],
  ])("%s", (_name, usage, badge) => {
    expect(quotaBadge(usage)).toEqual(badge);
  });
});

describe("the prompt's typing example", () => {
  const a = "abc";
  const b = "de";
  it("types, holds, erases, pauses, then moves to the next example and loops", () => {
    expect(typingFrame([a, b], 0).text).toBe("a");
    expect(typingFrame([a, b], 2 * TYPE_MS).text).toBe("abc");
    expect(typingFrame([a, b], 3 * TYPE_MS + HOLD_MS - 1).text).toBe("abc");
    expect(typingFrame([a, b], 3 * TYPE_MS + HOLD_MS).text).toBe("ab");
    const erased = 3 * TYPE_MS + HOLD_MS + 3 * ERASE_MS;
    expect(typingFrame([a, b], erased).text).toBe("");
    expect(typingFrame([a, b], erased + PAUSE_MS).text).toBe("d");
    const loop = erased + PAUSE_MS + 2 * TYPE_MS + HOLD_MS + 2 * ERASE_MS + PAUSE_MS;
    expect(typingFrame([a, b], loop).text).toBe("a");
  });

  it("always names the time until the text next changes", () => {
    for (let at = 0; at < 6000; at += 37) {
      const { text, nextInMs } = typingFrame([a, b], at);
      expect(nextInMs).toBeGreaterThan(0);
      expect(typingFrame([a, b], at + nextInMs - 0.5).text).toBe(text);
    }
  });
});
