import { describe, expect, it } from "vitest";
import { createTestEditor } from "../../editor/proposedEdits/testEditor.ts";
import type { ToolEvent } from "../runStore.ts";
import { displayEvents } from "./choice.ts";
import { buildFixAllBatch } from "./fixAll.ts";
import { cardRecord, parseAnswer, parseGraph, parseGrammar, parseList, parseSources, type GrammarRecord } from "./records.ts";
import { TOOL_KINDS, OWN_CARDS } from "./registry.ts";

// A small deterministic generator of arbitrary JSON, leaning towards the field names
// the cards read, so the parsers meet both near-misses and nonsense.
function generator(seed: number) {
  let s = seed >>> 0;
  const next = () => ((s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32);
  const FIELDS = [
    "answer", "citations", "marker", "url", "title", "papers", "candidates", "authors", "path", "nodes", "edges", "id", "label",
    "findings", "note", "metrics", "present", "absent", "results", "status", "added", "removed", "changes", "jobId", "result",
    "citationId", "created", "from", "to", "style", "reformattedCount", "issues", "source", "translation", "templates",
    "rewritten", "summary", "text", "documents", "sources", "passages", "snippets", "matches", "suggestions", "documentId",
  ];
  const value = (depth: number): unknown => {
    const r = next();
    if (depth > 3 || r < 0.15) return [null, true, false, 0, -1, 1.5, NaN, Infinity, "", " ", "x", "javascript:alert(1)", "https://a.b/c"][Math.floor(next() * 13)];
    if (r < 0.35) return Math.floor(next() * 2000) - 500;
    if (r < 0.5) return "w".repeat(Math.floor(next() * 1200));
    if (r < 0.7) return Array.from({ length: Math.floor(next() * 12) }, () => value(depth + 1));
    const obj: Record<string, unknown> = {};
    for (let i = Math.floor(next() * 8); i > 0; i--) obj[FIELDS[Math.floor(next() * FIELDS.length)]!] = value(depth + 1);
    return obj;
  };
  return value;
}

describe("tool cards", () => {
  it("no parser throws on generated results, and every shown text respects its cap", () => {
    const tools = [...new Set([...Object.keys(TOOL_KINDS), ...Object.keys(OWN_CARDS), "unknown_tool"])];
    for (let seed = 1; seed <= 150; seed++) {
      const value = generator(seed);
      for (const tool of tools) {
        const data = value(0);
        expect(() => cardRecord(tool, data), `${tool} seed ${seed}`).not.toThrow();
        const record = cardRecord(tool, data);
        if (record?.card === "answer") expect(record.answer.length).toBeLessThanOrEqual(901);
        if (record?.card === "list") expect(record.rows.length).toBeLessThanOrEqual(6);
      }
    }
  });

  it.each([
    ["web answer keeps only http(s) links", () => parseAnswer("web_search", { answer: "A", citations: [{ marker: 1, title: "ok", url: "https://x.org" }, { marker: 2, title: "bad", url: "javascript:alert(1)" }] }), (r: any) => {
      expect(r.citations.map((c: any) => c.url)).toEqual(["https://x.org/", undefined]);
    }],
    ["library citation with an unsafe id loses its link, pages keep a later end only", () => parseAnswer("ask_sources", { answer: "A", citations: [{ marker: 1, sourceTitle: "S", sourceId: "../etc", page: 4, pageEnd: 3 }, { marker: 2, sourceTitle: "T", sourceId: "src_1", page: 4, pageEnd: 6 }] }), (r: any) => {
      expect(r.citations[0]).toMatchObject({ sourceId: undefined, page: 4, pageEnd: undefined });
      expect(r.citations[1]).toMatchObject({ sourceId: "src_1", pageEnd: 6 });
    }],
    ["answers are cut at 900 characters", () => parseAnswer("ask_sources", { answer: "a".repeat(1000) }), (r: any) => {
      expect(r.answer).toBe("a".repeat(900) + "…");
    }],
    ["lists show six rows and count the rest", () => parseList("list_documents", { documents: Array.from({ length: 9 }, (_, i) => ({ title: `D${i}` })) }), (r: any) => {
      expect(r.rows.map((row: any) => row.primary)).toEqual(["D0", "D1", "D2", "D3", "D4", "D5"]);
      expect(r.more).toBe(3);
      expect(r.count).toBe(9);
    }],
    ["a path of 9 nodes shows 3, +3 more, 3", () => parseGraph({ path: Array.from({ length: 9 }, (_, i) => ({ id: `doc:${i}`, label: `N${i}` })) }), (r: any) => {
      expect(r.head.map((n: any) => n.label)).toEqual(["N0", "N1", "N2"]);
      expect(r.hidden).toBe(3);
      expect(r.tail.map((n: any) => n.label)).toEqual(["N6", "N7", "N8"]);
    }],
    ["a path with one bad node is refused", () => parseGraph({ path: [{ id: "doc:1" }, { label: "no id" }] }), (r: any) => expect(r).toBeNull()],
    ["paper urls keep http(s) only; retracted and preprints are marked", () => parseSources({ papers: [
      { title: "A", url: "javascript:alert(1)", isRetracted: true },
      { title: "B", url: "http://ok.org/b", articleType: "preprint" },
      { title: "" },
    ] }), (r: any) => {
      expect(r.papers.map((p: any) => [p.title, p.url, p.isRetracted, p.preprint])).toEqual([["A", undefined, true, false], ["B", "http://ok.org/b", false, true]]);
    }],
  ])("%s", (_name, parse, check) => {
    check(parse());
  });

  it("a successful flow tool shows nothing, a failed one its status; a later success recovers an error", () => {
    const events: ToolEvent[] = [
      { callId: "1", tool: "propose_plan", args: null, status: "ok", data: {} },
      { callId: "2", tool: "ask_user", args: null, status: "error", error: "bad question" },
      { callId: "3", tool: "web_search", args: null, status: "error", error: { message: "timeout" } },
      { callId: "4", tool: "web_search", args: null, status: "ok", data: { answer: "Found.", citations: [] } },
      { callId: "5", tool: "summarize", args: null, status: "error", error: "module_disabled" },
      { callId: "6", tool: "apply_edit", args: null, status: "ok", data: {} },
    ];
    const shown = displayEvents(events);
    expect(shown.map((d) => [d.callId, d.view.card])).toEqual([["2", "status"], ["3", "status"], ["4", "webAnswer"], ["5", "status"]]);
    expect(shown[1]!.view).toMatchObject({ error: "timeout", recovered: true });
    expect(shown[0]!.view).toMatchObject({ recovered: false });
    expect(shown[3]!.view).toMatchObject({ unavailable: true });
  });
});

describe("grammar Fix all", () => {
  const doc = "<p>She go to school every day.</p><p>They was happy.</p>";
  const scan = (text: string, documentText: string, issues: unknown[]) =>
    parseGrammar({ issues, source: { text, documentText, documentId: "d1", ownerId: "u1" } }) as GrammarRecord;
  const goIssue = { from: 4, to: 6, message: "Agreement", rule: "SVA", replacements: ["goes"] };

  it("fixes unchanged text that occurs once, with Markdown offsets into the document", () => {
    const editor = createTestEditor(doc);
    const result = buildFixAllBatch(editor, scan("They was happy.", "She go to school every day.\n\nThey was happy.", [{ from: 5, to: 8, rule: "SVA", replacements: ["were"] }]), "grammar_chat_1");
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    editor.commands.addCowriterEditBatch(result.batch);
    editor.commands.acceptCowriterBatchEdits("grammar_chat_1");
    expect(editor.state.doc.textContent).toBe("She go to school every day.They were happy.");
    // The edit keeps only what changes: "was" -> "were" shares its leading "w".
    expect(result.batch.edits![0]).toMatchObject({ kind: "replace", text: "ere", anchorHint: "as", offsetBasis: "markdown", id: "grammar_chat_1_0" });
  });

  it.each([
    ["the document changed since the scan", "She go to school.\n\nThey was happy.", "She go to school every day.", "changed"],
    ["the scanned text occurs twice", "She go to school every day.\n\nThey was happy.", "o", "ambiguous"],
  ])("applies nothing when %s", (_name, documentText, text, reason) => {
    const editor = createTestEditor(doc);
    const result = buildFixAllBatch(editor, scan(text, documentText, [goIssue]), "b");
    expect(result).toEqual({ ok: false, reason });
  });

  it("keeps the blanks of a replacement (a -> an before a vowel)", () => {
    const text = "She has a apple.";
    const editor = createTestEditor(`<p>${text}</p>`);
    const result = buildFixAllBatch(editor, scan(text, text, [{ from: 8, to: 10, rule: "EN_A_VS_AN", replacements: ["an "] }]), "b2");
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    editor.commands.addCowriterEditBatch(result.batch);
    editor.commands.acceptCowriterBatchEdits("b2");
    expect(editor.state.doc.textContent).toBe("She has an apple.");
  });

  it("refuses offsets outside the text and overlapping fixes", () => {
    const editor = createTestEditor(doc);
    const text = "She go to school every day.";
    const full = "She go to school every day.\n\nThey was happy.";
    expect(buildFixAllBatch(editor, scan(text, full, [{ ...goIssue, to: 99 }]), "b")).toEqual({ ok: false, reason: "offsets" });
    expect(buildFixAllBatch(editor, scan(text, full, [goIssue, { from: 5, to: 9, replacements: ["x"] }]), "b")).toEqual({ ok: false, reason: "overlap" });
  });
});

describe("citing a found paper", () => {
  it.each([
    ["no authors cite as Unknown", [], [{ last: "Unknown", first: "" }]],
    ["an organisation stays whole", ["World Health Organization"], [{ last: "World Health Organization", first: "" }]],
    ["Last, First and First Last both parse", ["Hyland, K.", "Maria García López"], [{ last: "Hyland", first: "K." }, { last: "López", first: "Maria García" }]],
  ])("%s", async (_name, authors, expected) => {
    const { paperCitationAuthors } = await import("./ToolCard.tsx");
    expect(paperCitationAuthors(authors)).toEqual(expected);
  });

  it("keeps at most sixteen authors", async () => {
    const { paperCitationAuthors } = await import("./ToolCard.tsx");
    expect(paperCitationAuthors(Array.from({ length: 20 }, (_, i) => `Author${i} Name`))).toHaveLength(16);
  });
});
