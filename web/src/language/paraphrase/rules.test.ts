import { describe, expect, it } from "vitest";
import { TextSelection } from "@tiptap/pm/state";
import { createTestEditor } from "../../editor/proposedEdits/testEditor.ts";
import { markdownSegments } from "../../editor/proposedEdits/markdownProjection.ts";
import { cleanVariant, modeAllowed, paraphraseBatch, quotaAmount, synonymTarget, variantsCount, MODES } from "./rules.ts";

describe("what a run asks for", () => {
  it.each([
    ["free", null, "standard", 1],
    ["spark", null, "standard", 2],
    ["spark", "native", "formal", 3],
    ["pro", "smart", "concise", 3], // a boost below the plan's own tier changes nothing
    ["free", "smart", "casual", 2],
    ["max", null, "humanize", 1],
    ["spark", "native", "humanize", 1],
  ] as const)("%s with boost %s in %s asks for %i variants", (plan, boost, mode, count) => {
    expect(variantsCount(plan, boost, mode)).toBe(count);
  });

  it.each([
    ["forty words", Array.from({ length: 40 }, (_, i) => `w${i}`).join(" "), 25],
    ["three words", "one two  three", 3],
    ["blank", "   ", 1],
    ["one long line break run", "a\n\nb", 2],
  ])("%s need %i words of quota", (_, text, amount) => {
    expect(quotaAmount(text)).toBe(amount);
  });

  it("offers the free plan five modes and every paid plan all seven", () => {
    expect(MODES.filter((m) => modeAllowed("free", m))).toEqual(["standard", "formal", "casual", "concise", "expand"]);
    for (const plan of ["spark", "pro", "max"]) expect(MODES.every((m) => modeAllowed(plan, m))).toBe(true);
  });
});

describe("cleaning a variant", () => {
  it.each([
    ["(formal) We cannot proceed.", "We cannot proceed."],
    ["(FORMAL)   Twice spaced.", "Twice spaced."],
    ["( plagiarism_safe ) Kept text.", "Kept text."],
    ["(note) Not a mode label.", "(note) Not a mode label."],
    ["Text (formal) inside stays.", "Text (formal) inside stays."],
  ])("%j becomes %j", (variant, clean) => {
    expect(cleanVariant(variant)).toBe(clean);
  });
});

function select(html: string, from: number, to = from) {
  const editor = createTestEditor(html);
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)));
  return editor;
}

/** Positions of the first paragraph: text offset + 1. */
const at = (text: string, piece: string, extra = 0) => text.indexOf(piece) + 1 + extra;

describe("the synonym target", () => {
  const text = "First point. The “results” show a well-known effect! The writer’s data — matter";
  it.each([
    ["the caret inside a word", at(text, "show", 2), undefined, "show", "The “results” show a well-known effect!"],
    ["part of a word, widened", at(text, "show", 1), at(text, "show", 3), "show", "The “results” show a well-known effect!"],
    ["a quoted word, stripped", at(text, "“results”"), at(text, "“results”", 9), "results", "The “results” show a well-known effect!"],
    ["a hyphenated word", at(text, "well"), at(text, "known", 5), "well-known", "The “results” show a well-known effect!"],
    ["an apostrophe inside", at(text, "writer’s", 3), undefined, "writer’s", "The writer’s data — matter"],
    ["the last sentence without an end mark", at(text, "matter", 6), undefined, "matter", "The writer’s data — matter"],
  ])("%s", (_, from, to, word, context) => {
    const editor = select(`<p>${text}</p>`, from, to);
    const target = synonymTarget(editor.state)!;
    expect(target.word).toBe(word);
    expect(editor.state.doc.textBetween(target.from, target.to)).toBe(word);
    expect(target.context).toBe(context);
  });

  it.each<[string, number, number?]>([
    ["two words selected", at(text, "The"), at(text, "The", 12)],
    ["the caret beside a dash only", at(text, "— ", 1)],
    ["a one-letter word", at(text, " a ", 2)],
  ])("none for %s", (_, from, to) => {
    expect(synonymTarget(select(`<p>${text}</p>`, from, to).state)).toBeNull();
  });

  it("none for a selection across two paragraphs", () => {
    const editor = select("<p>alpha</p><p>beta</p>", 3, 10);
    expect(synonymTarget(editor.state)).toBeNull();
  });
});

describe("the paraphrase batch", () => {
  it("replaces the range at its Markdown offsets, with the mode in the summary and reason", () => {
    const editor = createTestEditor("<h2>Title</h2><p>Some <strong>bold</strong> text here.</p>");
    const doc = editor.state.doc;
    let start = 0;
    let end = 0;
    doc.descendants((node, pos) => {
      if (node.isText && node.text === " text here.") {
        start = pos + 1;
        end = pos + 5;
      }
    });
    const batch = paraphraseBatch(doc, { from: start, to: end }, "words", "formal", "doc-1")!;
    const edit = batch.edits![0]!;
    expect(batch).toMatchObject({ source: "paraphrase", documentRevision: 0, summary: "Paraphrase (formal)", documentId: "doc-1" });
    expect(batch.batchId).toMatch(/^paraphrase_[0-9a-f]+$/);
    expect(edit).toMatchObject({ id: `${batch.batchId}_0`, kind: "replace", offsetBasis: "markdown", text: "words", reason: "paraphrase: formal", anchorHint: "text" });
    expect(markdownSegments(doc).text.slice(edit.from!, edit.to!)).toBe("text");
    expect(paraphraseBatch(doc, { from: start, to: start }, "x", null, null)).toBeNull();
    expect(paraphraseBatch(doc, { from: start, to: doc.content.size + 5 }, "x", null, null)).toBeNull();
  });
});
