import { describe, expect, it } from "vitest";
import type { CowriterSession } from "../sessions.ts";
import { filterHistory, historyCounts } from "./historyView.ts";
import { PERSONA_IDS, resolvePersona } from "./personas.ts";
import { PROMPT_CARDS } from "./promptCards.ts";
import { builtinSkills } from "../skills/skills.ts";
import templates from "../../locales/en/cowriter.template.json";

describe("persona", () => {
  it.each([
    ["stored wins", { persona: "founder", capturedData: { occupation: "teacher" } }, PERSONA_IDS, { persona: "founder", source: "stored" }],
    ["occupation next", { persona: null, capturedData: { occupation: "teacher", goalType: "content" } }, PERSONA_IDS, { persona: "teacher", source: "occupation" }],
    ["then the goal", { persona: null, capturedData: { occupation: "other", goalType: "content" } }, PERSONA_IDS, { persona: "creator", source: "goal" }],
    ["else the default", { persona: null, capturedData: {} }, PERSONA_IDS, { persona: "student", source: "default" }],
    ["an unknown stored value is ignored", { persona: "wizard", capturedData: {} }, PERSONA_IDS, { persona: "student", source: "default" }],
    ["a persona switched off gives the first enabled", { persona: "founder", capturedData: {} }, ["teacher", "academic"], { persona: "academic", source: "stored" }],
  ] as const)("%s", (_name, record, enabled, expected) => {
    expect(resolvePersona(record as never, enabled)).toEqual(expected);
  });

  it("has eight prompts per persona, each leading skill a real one", () => {
    const slugs = new Set(builtinSkills().map((s) => s.slug));
    for (const p of PERSONA_IDS) expect(PROMPT_CARDS.filter((c) => c.personaId === p)).toHaveLength(8);
    for (const c of PROMPT_CARDS) {
      const lead = /^\/([a-z0-9-]+)/.exec(c.prompt)?.[1];
      if (lead) expect(slugs.has(lead), `${c.id} leads with /${lead}`).toBe(true);
    }
  });

  it("gives every prompt card a title, a badge and a description", () => {
    const texts = templates as Record<string, string>;
    for (const c of PROMPT_CARDS) {
      for (const part of ["title", "badge", "description"]) expect(texts[`cowriter.template.${c.id}.${part}`]?.trim(), `${c.id}.${part}`).toBeTruthy();
    }
  });
});

describe("history view", () => {
  const s = (id: string, title: string, documentId: string | null, createdAt: string, pinned = false): CowriterSession => ({
    id,
    title,
    documentId,
    pinned,
    archivedAt: null,
    messageCount: 1,
    createdAt,
    updatedAt: createdAt,
  });
  const list = [s("a", "zeta", "d1", "2026-01-02"), s("b", "", null, "2026-01-03", true), s("c", "Alpha", "d2", "2026-01-01")];
  it.each([
    [{ scope: "all" }, "updated", ["a", "b", "c"]],
    [{ scope: "documents" }, "updated", ["a", "c"]],
    [{ scope: "library" }, "updated", ["b"]],
    [{ scope: "all" }, "created", ["b", "a", "c"]],
    [{ scope: "all" }, "title", ["c", "b", "a"]],
  ] as const)("%j sorted by %s", (filters, sort, ids) => {
    expect(filterHistory(list, filters, sort, "Untitled Session").map((x) => x.id)).toEqual(ids);
  });
  it("counts the tiles", () => {
    expect(historyCounts(list)).toEqual({ all: 3, documents: 2, library: 1, pinned: 1 });
  });
});
