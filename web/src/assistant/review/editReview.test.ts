import { afterEach, describe, expect, it, vi } from "vitest";
import type { Editor } from "@tiptap/core";
import { createTestEditor } from "../../editor/proposedEdits/testEditor.ts";
import type { EditBatch } from "../../editor/proposedEdits/types.ts";
import { toastStore } from "../../core/ui/toastStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { acceptAllEdits, acceptEdit, defaultReviewEffects, usageReports, type ReviewEffects } from "./editReview.ts";
import { nextStepStore } from "./nextStepStore.ts";
import { citationMarkersStore } from "../../editor/citations/citationMarkers.ts";
import { editorStore } from "../../editor/editorStore.ts";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

const edit = (reason = "") => ({ id: "x", kind: "replace" as const, reason });

describe("usage reports of an accepted set", () => {
  it.each([
    ["assistant edits count together", [["cowriter", ""], ["cowriter", ""]], [{ action: "cowriter_edit_applied", editCount: 2 }]],
    ["humanize by reason, any case", [["paraphrase", "HUMANIZE this"]], [{ action: "humanize_applied" }]],
    ["other paraphrases", [["paraphrase", "shorter"]], [{ action: "paraphrase_applied" }]],
    [
      "one report per kind present",
      [["paraphrase", "humanize"], ["paraphrase", "formal"], ["cowriter", ""]],
      [{ action: "cowriter_edit_applied", editCount: 1 }, { action: "humanize_applied" }, { action: "paraphrase_applied" }],
    ],
    ["grammar and translator report nothing", [["grammar", ""], ["translator", ""]], []],
  ])("%s", (_name, set, expected) => {
    expect(usageReports(set.map(([source, reason]) => ({ source: source!, edit: edit(reason) })))).toEqual(expected);
  });
});

function spies(): ReviewEffects & { reports: unknown[]; offers: string[] } {
  const reports: unknown[] = [];
  const offers: string[] = [];
  return { reports, offers, report: (r) => reports.push(r), offerNextStep: (id) => offers.push(id), materializeCitations: () => {} };
}

function withBatch(source: string | undefined, count: number): Editor {
  editor = createTestEditor("<p>one two three</p>");
  const batch: EditBatch = {
    batchId: "b",
    source,
    edits: ["one", "two", "three"].slice(0, count).map((word, i) => {
      const from = "one two three".indexOf(word);
      return { id: String(i), kind: "replace", from, to: from + word.length, anchorHint: word, text: word.toUpperCase() };
    }),
  };
  editor.commands.addCowriterEditBatch(batch);
  return editor;
}

describe("accepting", () => {
  it("reports each accepted edit and offers the next step only when none is left pending", () => {
    const ed = withBatch(undefined, 2);
    const effects = spies();
    expect(acceptEdit(ed, "b:0", { documentId: "d" }, effects)).toBe(true);
    expect(effects.reports).toEqual([{ action: "cowriter_edit_applied", editCount: 1 }]);
    expect(effects.offers).toEqual([]);
    expect(acceptEdit(ed, "b:1", { documentId: "d" }, effects)).toBe(true);
    expect(effects.offers).toEqual(["d"]);
    expect(ed.state.doc.textContent).toBe("ONE TWO three");
  });

  it("accept all reports the pending edits once", () => {
    const ed = withBatch("cowriter", 3);
    const effects = spies();
    expect(acceptAllEdits(ed, { documentId: "d" }, effects)).toBe(true);
    expect(effects.reports).toEqual([{ action: "cowriter_edit_applied", editCount: 3 }]);
    expect(effects.offers).toEqual(["d"]);
  });
});

describe("citations after an accept", () => {
  it("text the accepted edits brought that matches a citation of the document becomes a citation node", () => {
    editorStore.getState().setDocumentContext("doc-c");
    citationMarkersStore.setState({ documentId: "doc-c", markers: [{ citationId: "c1", format: "APA7", rendered: "(Smith, 2020)", narrative: null }] });
    editor = createTestEditor("<p>Rivers carry water.</p>");
    const from = "Rivers carry water".length;
    editor.commands.addCowriterEditBatch({ batchId: "b", source: "cowriter", edits: [{ id: "1", kind: "insert", at: from, anchorHint: "water", text: " (Smith, 2020)" }] });
    acceptAllEdits(editor, { documentId: "doc-c" }, { ...defaultReviewEffects, report: () => {}, offerNextStep: () => {} });
    const citations: unknown[] = [];
    editor.state.doc.descendants((node) => {
      if (node.type.name === "citation") citations.push(node.attrs.citationId);
    });
    expect(citations).toEqual(["c1"]);
    citationMarkersStore.setState({ documentId: null, markers: [] });
    editorStore.getState().setDocumentContext(null);
  });
});

describe("the grammar next step", () => {
  const effects: ReviewEffects = { report: () => {}, offerNextStep: defaultReviewEffects.offerNextStep, materializeCitations: () => {} };
  const grammarToasts = () => toastStore.getState().notifications.filter((n) => n.title === "Edits applied. Check your grammar next?");

  it("shows once per document after assistant edits, and its action opens the grammar panel", () => {
    nextStepStore.setState({ shownDocIds: [] });
    toastStore.setState({ notifications: [] });
    const setRightPanel = vi.spyOn(uiStore.getState(), "setRightPanel").mockImplementation(() => {});

    acceptAllEdits(withBatch("cowriter", 1), { documentId: "doc-a" }, effects);
    expect(grammarToasts()).toHaveLength(1);
    grammarToasts()[0]!.action!.onClick();
    expect(setRightPanel).toHaveBeenCalledWith("grammar");

    editor?.destroy();
    acceptAllEdits(withBatch("cowriter", 1), { documentId: "doc-a" }, effects);
    expect(grammarToasts()).toHaveLength(1);
    editor?.destroy();
    acceptAllEdits(withBatch("grammar", 1), { documentId: "doc-b" }, effects);
    expect(grammarToasts()).toHaveLength(1);
    expect(nextStepStore.getState().shownDocIds).toEqual(["doc-a"]);
    setRightPanel.mockRestore();
  });

  it("remembers the last 50 documents", () => {
    nextStepStore.setState({ shownDocIds: [] });
    for (let i = 0; i < 51; i++) expect(nextStepStore.getState().markShown(`d${i}`)).toBe(true);
    expect(nextStepStore.getState().shownDocIds).toHaveLength(50);
    expect(nextStepStore.getState().markShown("d0")).toBe(true);
    expect(nextStepStore.getState().markShown("d50")).toBe(false);
  });
});
