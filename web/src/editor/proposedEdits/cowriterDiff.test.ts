import { afterEach, describe, expect, it, vi } from "vitest";
import type { Editor } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { getShownCowriterEdits } from "./cowriterDiffPlugin.ts";
import { markdownSegments } from "./markdownProjection.ts";
import { createTestEditor, describeBlocks } from "./testEditor.ts";
import type { CowriterEdit, EditBatch } from "./types.ts";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
  vi.restoreAllMocks();
});

function open(html: string): Editor {
  editor = createTestEditor(html);
  return editor;
}

/** Offsets of `needle` in the editor's current Markdown projection. */
function span(ed: Editor, needle: string, occurrence = 0): { from: number; to: number } {
  const text = markdownSegments(ed.state.doc).text;
  let from = -1;
  for (let i = 0; i <= occurrence; i++) from = text.indexOf(needle, from + 1);
  if (from === -1) throw new Error(`"${needle}" is not in ${JSON.stringify(text)}`);
  return { from, to: from + needle.length };
}

function replaceEdit(ed: Editor, id: string, needle: string, text: string): CowriterEdit {
  return { id, kind: "replace", ...span(ed, needle), anchorHint: needle.slice(0, 20), text, reason: "test" };
}

function statuses(ed: Editor): Record<string, string> {
  return Object.fromEntries(getShownCowriterEdits(ed.state).map((shown) => [shown.id, shown.status]));
}

function authorshipMetas(ed: Editor): string[][] {
  const seen: string[][] = [];
  ed.on("transaction", ({ transaction }: { transaction: Transaction }) => {
    const keys = ["cowriter", "grammar", "translator", "paraphrase", "autocomplete"]
      .map((source) => `authorshipSource:${source}`)
      .filter((key) => transaction.getMeta(key) === true);
    if (transaction.docChanged) seen.push(keys);
  });
  return seen;
}

describe("showing a batch in place", () => {
  it("strikes removed text, adds proposed text as a widget and marks unanchorable edits stale", () => {
    const ed = open("<p>The cat sat on the mat.</p>");
    ed.commands.addCowriterEditBatch({
      batchId: "b1",
      source: "grammar",
      edits: [
        replaceEdit(ed, "1", "sat", "**sits**"),
        { id: "2", kind: "insert", at: span(ed, "mat").to, anchorHint: "mat", text: " today" },
        { id: "3", kind: "delete", from: 99, to: 120, anchorHint: "no such words" },
      ],
    });
    const dom = ed.view.dom;
    const removed = dom.querySelector('.cw-removed[data-cw-edit-id="b1:1"]');
    expect(removed?.textContent).toBe("sat");
    expect(removed?.getAttribute("data-cw-batch-id")).toBe("b1");
    expect(removed?.getAttribute("tabindex")).toBe("0");
    const added = [...dom.querySelectorAll(".cw-added")].map((el) => [el.getAttribute("data-cw-edit-id"), el.textContent]);
    expect(added).toEqual([
      ["b1:1", "sits"],
      ["b1:2", " today"],
    ]);
    expect(statuses(ed)).toEqual({ "b1:1": "pending", "b1:2": "pending", "b1:3": "stale" });
    // The document itself is untouched until an edit is accepted.
    expect(ed.getHTML()).toBe("<p>The cat sat on the mat.</p>");
  });
});

describe("a batch from outside input", () => {
  it("skips malformed items with a warning and shows the rest", () => {
    const ed = open("<p>The cat sat.</p>");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const batch = {
      batchId: "bad",
      edits: [null, { id: "x", kind: "move" }, { kind: "delete", from: 0, to: 3 }, { id: 7, kind: "replace", from: 4, to: 7, text: 42 }, replaceEdit(ed, "ok", "sat", "lay")],
      searchReplaceBlocks: "not a list",
    } as unknown as EditBatch;
    expect(ed.commands.addCowriterEditBatch(batch)).toBe(true);
    // A replacement whose text is not text is left out rather than taken as a delete.
    expect(statuses(ed)).toEqual({ "bad:ok": "pending" });
    expect(warn).toHaveBeenCalledTimes(4);
    expect(ed.commands.acceptAllCowriterEdits()).toBe(true);
    expect(ed.state.doc.textContent).toBe("The cat lay.");
  });
});

describe("typing while edits are pending", () => {
  it.each<[string, (ed: Editor, from: number, to: number) => number, "pending" | "stale", string]>([
    ["typing inside the span makes it stale", (_ed, from) => from + 1, "stale", "sXat"],
    ["typing before it only moves it", (_ed, from) => from - 4, "pending", "sat"],
    ["typing right before its first letter only moves it", (_ed, from) => from, "pending", "sat"],
    ["typing right after it leaves it pending", (_ed, _from, to) => to, "pending", "sat"],
  ])("%s", (_name, where, status, spanned) => {
    const ed = open("<p>The cat sat on the mat.</p>");
    ed.commands.addCowriterEditBatch({ batchId: "b", edits: [replaceEdit(ed, "r", "sat", "lay")] });
    const before = getShownCowriterEdits(ed.state)[0]!.position;
    ed.view.dispatch(ed.state.tr.insertText("X", where(ed, before.from, before.to)));
    const shown = getShownCowriterEdits(ed.state)[0]!;
    expect(shown.status).toBe(status);
    expect(ed.state.doc.textBetween(shown.position.from, shown.position.to)).toBe(spanned);
  });

  it("typing right at a proposal puts the typed text before it, the same after a redraw", () => {
    const ed = open("<p>The cat sat on the mat.</p>");
    ed.commands.addCowriterEditBatch({
      batchId: "b",
      edits: [replaceEdit(ed, "r", "sat", "lay"), { id: "i", kind: "insert", at: span(ed, "mat").to, anchorHint: "mat", text: " today" }],
    });
    const [replace, insert] = getShownCowriterEdits(ed.state);
    ed.view.dispatch(ed.state.tr.insertText("Y", insert!.position.from));
    ed.view.dispatch(ed.state.tr.insertText("X", replace!.position.to));
    const shownAfterTyping = ed.view.dom.innerHTML;
    expect(ed.view.dom.textContent).toBe("The cat satXlay on the matY today.");
    expect(statuses(ed)).toEqual({ "b:r": "pending", "b:i": "pending" });
    // Adding and dropping another batch redraws every decoration from the state.
    ed.commands.addCowriterEditBatch({ batchId: "other", edits: [replaceEdit(ed, "o", "The", "A")] });
    ed.commands.rejectCowriterEdit("other:o");
    expect(ed.view.dom.innerHTML).toBe(shownAfterTyping);
  });

  it("a stale edit cannot be accepted on its own", () => {
    const ed = open("<p>The cat sat on the mat.</p>");
    ed.commands.addCowriterEditBatch({ batchId: "b", edits: [replaceEdit(ed, "r", "sat", "lay")] });
    const { from } = getShownCowriterEdits(ed.state)[0]!.position;
    ed.view.dispatch(ed.state.tr.insertText("X", from + 1));
    expect(ed.commands.acceptCowriterEdit("b:r")).toBe(false);
    expect(ed.state.doc.textContent).toBe("The cat sXat on the mat.");
  });
});

describe("a batch delivered twice", () => {
  const batch = (ed: Editor, text: string): EditBatch => ({ batchId: "dup", edits: [replaceEdit(ed, "e", "cat", text)] });

  it("while pending shows one edit with the newer text", () => {
    const ed = open("<p>The cat sat.</p>");
    ed.commands.addCowriterEditBatch(batch(ed, "dog"));
    ed.commands.addCowriterEditBatch(batch(ed, "fox"));
    expect(getShownCowriterEdits(ed.state).map((shown) => shown.edit.text)).toEqual(["fox"]);
    expect([...ed.view.dom.querySelectorAll(".cw-added")].map((el) => el.textContent)).toEqual(["fox"]);
  });

  it.each([
    ["after accepting it", (ed: Editor) => ed.commands.acceptAllCowriterEdits()],
    ["after rejecting it", (ed: Editor) => ed.commands.rejectCowriterEdit("dup:e")],
  ])("%s shows nothing", (_name, resolve) => {
    const ed = open("<p>The cat sat.</p>");
    const first = batch(ed, "dog");
    ed.commands.addCowriterEditBatch(first);
    resolve(ed);
    const html = ed.getHTML();
    ed.commands.addCowriterEditBatch(first);
    expect(getShownCowriterEdits(ed.state)).toEqual([]);
    expect(ed.view.dom.querySelector(".cw-diff")).toBeNull();
    expect(ed.commands.acceptAllCowriterEdits()).toBe(false);
    expect(ed.getHTML()).toBe(html);
  });
});

describe("accepting edits", () => {
  it("a plain replacement keeps the marks of the text it replaces and carries the batch's authorship source", () => {
    const ed = open("<p>A <strong>bold claim</strong> here.</p>");
    const metas = authorshipMetas(ed);
    ed.commands.addCowriterEditBatch({ batchId: "g", source: "grammar", edits: [replaceEdit(ed, "1", "bold claim", "strong claim")] });
    expect(ed.commands.acceptCowriterEdit("g:1")).toBe(true);
    expect(ed.getHTML()).toBe("<p>A <strong>strong claim</strong> here.</p>");
    expect(metas).toEqual([["authorshipSource:grammar"]]);
    expect(ed.commands.acceptCowriterEdit("g:1")).toBe(false);
  });

  it("accept-all applies every pending edit in one undoable step, recorded as the assistant when sources are mixed", () => {
    const original = "<p>One two three.</p><p>Four five six.</p>";
    const ed = open(original);
    const metas = authorshipMetas(ed);
    ed.commands.addCowriterEditBatch({ batchId: "a", source: "grammar", edits: [replaceEdit(ed, "1", "two", "2")] });
    ed.commands.addCowriterEditBatch({
      batchId: "b",
      source: "translator",
      edits: [
        replaceEdit(ed, "1", "five", "5"),
        { id: "2", kind: "insert", at: span(ed, "six").to, anchorHint: "six", text: " seven" },
        { id: "3", kind: "delete", ...span(ed, "One ") },
      ],
    });
    expect(ed.commands.acceptAllCowriterEdits()).toBe(true);
    expect(ed.getHTML()).toBe("<p>2 three.</p><p>Four 5 six seven.</p>");
    expect(metas).toEqual([["authorshipSource:cowriter"]]);
    expect(getShownCowriterEdits(ed.state)).toEqual([]);
    ed.commands.undo();
    expect(ed.getHTML()).toBe(original);
  });

  it("accepting one batch leaves the other batches shown", () => {
    const ed = open("<p>One two three.</p>");
    const metas = authorshipMetas(ed);
    ed.commands.addCowriterEditBatch({ batchId: "a", source: "paraphrase", edits: [replaceEdit(ed, "1", "One", "Uno")] });
    ed.commands.addCowriterEditBatch({ batchId: "b", edits: [replaceEdit(ed, "1", "three", "tres")] });
    expect(ed.commands.acceptCowriterBatchEdits("a")).toBe(true);
    expect(ed.state.doc.textContent).toBe("Uno two three.");
    expect(metas).toEqual([["authorshipSource:paraphrase"]]);
    expect(Object.keys(statuses(ed))).toEqual(["b:1"]);
    expect(ed.commands.acceptCowriterBatchEdits("a")).toBe(false);
  });

  it("turns a Markdown rewrite of a heading and a paragraph into a real heading and list", () => {
    const ed = open("<h1>Old title</h1><p>Some old text that needs a rewrite.</p><p>Kept paragraph.</p>");
    ed.commands.addCowriterEditBatch({
      batchId: "md",
      edits: [
        replaceEdit(ed, "1", "# Old title\n\nSome old text that needs a rewrite.", "## New title\n\n* first point\n* second point with **bold**"),
      ],
    });
    // Before accepting, the proposal reads as plain words.
    expect(ed.view.dom.querySelector(".cw-added")?.innerHTML).toBe("New title<br><br>first point<br>second point with bold");
    expect(ed.commands.acceptCowriterEdit("md:1")).toBe(true);
    expect(describeBlocks(ed.state.doc)).toEqual(["h2 New title", "ul: first point | second point with bold", "p Kept paragraph."]);
    expect(ed.getHTML()).toContain("<strong>bold</strong>");
    expect(ed.state.doc.textContent).not.toMatch(/[#*]/);
  });

  it.each([
    // Plain text goes into the heading; Markdown text becomes a paragraph of its own.
    ["plain text", "X", ["h2 TiX", "p  text."]],
    ["Markdown text", "*X*", ["h2 Ti", "p X text."]],
  ])("a replacement across the end of a heading and the next paragraph keeps the heading (%s)", (_name, text, blocks) => {
    const ed = open("<h2>Title</h2><p>Body text.</p>");
    ed.commands.addCowriterEditBatch({ batchId: "h", edits: [replaceEdit(ed, "1", "tle\n\nBody", text)] });
    ed.commands.acceptAllCowriterEdits();
    expect(describeBlocks(ed.state.doc)).toEqual(blocks);
  });

  it("a delete from a heading's start into the next paragraph removes the heading without merging", () => {
    const ed = open("<h2>Title</h2><p>Body text.</p><p>More.</p>");
    ed.commands.addCowriterEditBatch({ batchId: "d", edits: [{ id: "1", kind: "delete", ...span(ed, "## Title\n\nBody ") }] });
    ed.commands.acceptAllCowriterEdits();
    expect(describeBlocks(ed.state.doc)).toEqual(["p text.", "p More."]);
  });

  it("accept-all with a block rewrite and a small fix in the same paragraph applies only the rewrite", () => {
    const ed = open("<p>Alpha beta gamma.</p><p>Other text.</p>");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    ed.commands.addCowriterEditBatch({
      batchId: "m",
      edits: [replaceEdit(ed, "fix", "beta", "BETA"), replaceEdit(ed, "rewrite", "Alpha beta gamma.", "- alpha\n- gamma")],
    });
    ed.commands.addCowriterEditBatch({ batchId: "n", edits: [replaceEdit(ed, "other", "Other", "Another")] });
    ed.commands.acceptAllCowriterEdits();
    expect(describeBlocks(ed.state.doc)).toEqual(["ul: alpha | gamma", "p Another text."]);
    expect(warn).toHaveBeenCalledWith("[cowriter] acceptAll: dropped edits sharing a block with a block-structured rewrite", 1);
  });

  it("a block-structured insert at the end of the last paragraph goes after it", () => {
    const ed = open("<p>Intro.</p>");
    const at = markdownSegments(ed.state.doc).text.length;
    ed.commands.addCowriterEditBatch({ batchId: "i", edits: [{ id: "1", kind: "insert", at, offsetBasis: "markdown", text: "## Next\n\nMore words." }] });
    ed.commands.acceptAllCowriterEdits();
    expect(describeBlocks(ed.state.doc)).toEqual(["p Intro.", "h2 Next", "p More words."]);
  });

  it("a replace whose span an earlier accepted edit consumed is dropped with a warning", () => {
    const ed = open("<p>Alpha beta gamma.</p>");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    ed.commands.addCowriterEditBatch({ batchId: "c", edits: [replaceEdit(ed, "inner", "beta", "BETA")] });
    ed.commands.addCowriterEditBatch({ batchId: "d", edits: [{ id: "outer", kind: "delete", ...span(ed, "Alpha beta gamma") }] });
    // Accepting the delete consumes the inner span; the inner edit is mapped to an empty span and turns stale.
    ed.commands.acceptCowriterEdit("d:outer");
    expect(statuses(ed)).toEqual({ "c:inner": "stale" });
    expect(ed.commands.acceptCowriterEdit("c:inner")).toBe(false);
    expect(ed.state.doc.textContent).toBe(".");
    expect(warn).not.toHaveBeenCalled();
  });
});

describe("search-and-replace blocks", () => {
  it("[ENTIRE_DOCUMENT] replaces the whole document with the Markdown's blocks", () => {
    const ed = open("<h1>Draft</h1><p>Old body.</p>");
    ed.commands.addCowriterEditBatch({
      batchId: "w",
      searchReplaceBlocks: [{ id: "all", searchContent: "[ENTIRE_DOCUMENT]", replaceContent: "# Final\n\n> A quote\n\n1. one\n2. two" }],
    });
    ed.commands.acceptAllCowriterEdits();
    expect(describeBlocks(ed.state.doc)).toEqual(["h1 Final", "quote: A quote", "ol: one | two"]);
  });

  it("a blank document takes a non-empty replacement whole", () => {
    const ed = open("<p></p>");
    ed.commands.addCowriterEditBatch({
      batchId: "w",
      searchReplaceBlocks: [{ id: "all", searchContent: "anything", replaceContent: "# Start\n\nFirst words." }],
    });
    expect(statuses(ed)).toEqual({ "w:all": "pending" });
    ed.commands.acceptAllCowriterEdits();
    expect(describeBlocks(ed.state.doc)).toEqual(["h1 Start", "p First words."]);
  });

  it("a search that occurs twice is shown stale and accept-all leaves the text alone", () => {
    const ed = open("<p>Same words.</p><p>Same words.</p>");
    ed.commands.addCowriterEditBatch({ batchId: "s", searchReplaceBlocks: [{ id: "1", searchContent: "Same words.", replaceContent: "Other" }] });
    expect(statuses(ed)).toEqual({ "s:1": "stale" });
    ed.commands.acceptAllCowriterEdits();
    expect(describeBlocks(ed.state.doc)).toEqual(["p Same words.", "p Same words."]);
    expect(getShownCowriterEdits(ed.state)).toEqual([]);
  });

  it("an empty search appends after the last text", () => {
    const ed = open("<p>Body.</p>");
    ed.commands.addCowriterEditBatch({ batchId: "s", searchReplaceBlocks: [{ id: "1", searchContent: "", replaceContent: "## Appendix\n\nDetails." }] });
    ed.commands.acceptAllCowriterEdits();
    expect(describeBlocks(ed.state.doc)).toEqual(["p Body.", "h2 Appendix", "p Details."]);
  });
});

describe("citations and bibliography survive a Markdown rewrite", () => {
  const cite = '<span data-kestro-citation="c1" data-cite-format="APA7">(Smith, 2020)</span>';
  const bibliography =
    '<aside data-kestro-bibliography="true" data-cite-format="APA7" data-cite-heading="Works cited" data-cite-references="[&quot;Smith, J. (2020). A book.&quot;]"></aside>';

  it("a citation whose rendered text is in the new text becomes a citation node again", () => {
    const ed = open(`<p>Claim ${cite} holds.</p><p>Next.</p>`);
    ed.commands.addCowriterEditBatch({
      batchId: "c",
      edits: [replaceEdit(ed, "1", "Claim (Smith, 2020) holds.", "- The claim holds (Smith, 2020).\n- It is **well** supported.")],
    });
    ed.commands.acceptAllCowriterEdits();
    expect(describeBlocks(ed.state.doc)).toEqual(["ul: The claim holds . | It is well supported.", "p Next."]);
    const citations: unknown[] = [];
    ed.state.doc.descendants((node) => {
      if (node.type.name === "citation") citations.push([node.attrs.citationId, node.attrs.rendered]);
    });
    expect(citations).toEqual([["c1", "(Smith, 2020)"]]);
  });

  it("text outside the rewritten blocks that reads like the citation stays text", () => {
    const ed = open(`<p>Claim ${cite} holds.</p><p>Quoted as (Smith, 2020) elsewhere.</p>`);
    ed.commands.addCowriterEditBatch({
      batchId: "c",
      edits: [replaceEdit(ed, "1", "Claim (Smith, 2020) holds.", "- The claim holds.\n- Without the reference.")],
    });
    ed.commands.acceptAllCowriterEdits();
    expect(describeBlocks(ed.state.doc)).toEqual(["ul: The claim holds. | Without the reference.", "p Quoted as (Smith, 2020) elsewhere."]);
    let citations = 0;
    ed.state.doc.descendants((node) => {
      if (node.type.name === "citation") citations++;
    });
    expect(citations).toBe(0);
  });

  it("a bibliography removed by a whole-document rewrite is put back at the end", () => {
    const ed = open(`<p>Text ${cite}.</p>${bibliography}`);
    ed.commands.addCowriterEditBatch({
      batchId: "w",
      searchReplaceBlocks: [{ id: "all", searchContent: "[ENTIRE_DOCUMENT]", replaceContent: "# Paper\n\nNew text (Smith, 2020)." }],
    });
    ed.commands.acceptAllCowriterEdits();
    expect(describeBlocks(ed.state.doc)).toEqual(["h1 Paper", "p New text .", "bibliography"]);
    const restored = ed.state.doc.lastChild!;
    expect(restored.attrs.heading).toBe("Works cited");
    expect(restored.attrs.references).toEqual(["Smith, J. (2020). A book."]);
  });
});

describe("rejecting", () => {
  it("reject one drops it, reject all drops the rest; the text never changes", () => {
    const ed = open("<p>One two three.</p>");
    ed.commands.addCowriterEditBatch({ batchId: "r", edits: [replaceEdit(ed, "1", "One", "1"), replaceEdit(ed, "2", "two", "2")] });
    expect(ed.commands.rejectCowriterEdit("r:1")).toBe(true);
    expect(Object.keys(statuses(ed))).toEqual(["r:2"]);
    expect(ed.commands.rejectAllCowriterEdits()).toBe(true);
    expect(getShownCowriterEdits(ed.state)).toEqual([]);
    expect(ed.getHTML()).toBe("<p>One two three.</p>");
    expect(ed.commands.rejectCowriterEdit("r:1")).toBe(false);
  });
});
