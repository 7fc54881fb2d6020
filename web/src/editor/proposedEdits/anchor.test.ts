import { describe, expect, it } from "vitest";
import { parseDocumentHtml } from "../schema/index.ts";
import { AnchorContext, anchorEdit, anchorSearchBlock } from "./anchor.ts";
import { FUZZY_MAX_NEEDLE, FuzzyBudget } from "./findNeedle.ts";
import { markdownSegments } from "./markdownProjection.ts";
import type { CowriterEdit, SearchReplaceBlock } from "./types.ts";

const CAT = "<p>The cat sat on the mat.</p><p>A dog barked at the cat.</p>";
// Projection: "The cat sat on the mat.\n\nA dog barked at the cat.\n\n"
const P = "The cat sat on the mat.\n\nA dog barked at the cat.\n\n";
const at = (needle: string) => P.indexOf(needle);

interface Outcome {
  text: string;
  stale: boolean;
  recovered: boolean;
}

function anchorIn(html: string, item: CowriterEdit | SearchReplaceBlock, budget?: FuzzyBudget) {
  const doc = parseDocumentHtml(html);
  const ctx = new AnchorContext(doc, markdownSegments(doc), budget);
  const span = "kind" in item ? anchorEdit(ctx, item) : anchorSearchBlock(ctx, item);
  return { span, doc, ctx };
}

function outcome(html: string, item: CowriterEdit | SearchReplaceBlock): Outcome & { at: number } {
  const { span, doc } = anchorIn(html, item);
  return {
    text: doc.textBetween(span.from, span.to, "|"),
    stale: span.stale,
    recovered: span.recoveredViaAnchor,
    at: span.from,
  };
}

/** Text right before an editor position, for checking insertion points. */
function textBefore(html: string, pos: number, length: number): string {
  const doc = parseDocumentHtml(html);
  return doc.textBetween(Math.max(0, pos - length), pos, "|");
}

describe("anchoring positioned edits", () => {
  it.each<[string, CowriterEdit, Partial<Outcome>]>([
    [
      "replace at its own offsets",
      { id: "1", kind: "replace", from: at("sat"), to: at("sat") + 3, anchorHint: "sat", text: "sits" },
      { text: "sat", stale: false, recovered: false },
    ],
    [
      "replace without a hint always fits its offsets",
      { id: "2", kind: "replace", from: at("mat"), to: at("mat") + 3, text: "rug" },
      { text: "mat", stale: false, recovered: false },
    ],
    [
      "replace whose offsets drifted: found by its unique hint, keeping its length",
      { id: "3", kind: "replace", from: at("sat") + 5, to: at("sat") + 11, anchorHint: "sat on", text: "lay on" },
      { text: "sat on", stale: false, recovered: true },
    ],
    [
      "drifted replace whose hint is shorter than the span keeps the whole span",
      { id: "4", kind: "replace", from: 2, to: 2 + "barked at the".length, anchorHint: "barked", text: "howled at" },
      { text: "barked at the", stale: false, recovered: true },
    ],
    [
      "drifted replace whose hint occurs twice is stale",
      { id: "5", kind: "replace", from: 1, to: 4, anchorHint: "cat", text: "fox" },
      { stale: true },
    ],
    [
      "replace with a hint that only matches whitespace-insensitively",
      { id: "6", kind: "delete", from: 900, to: 905, anchorHint: "dog   barked" },
      { text: "dog barked", stale: false, recovered: true },
    ],
    [
      "replace with offsets outside the text and no hint is stale",
      { id: "7", kind: "delete", from: 40, to: 999 },
      { stale: true },
    ],
    [
      "delete with from after to is re-found by its hint",
      { id: "8", kind: "delete", from: 10, to: 5, anchorHint: "on the mat" },
      { text: "on the mat", stale: false, recovered: true },
    ],
  ])("%s", (_name, edit, expected) => {
    expect(outcome(CAT, edit)).toMatchObject(expected);
  });

  it.each<[string, CowriterEdit, string | null]>([
    ["insert whose hint is right before it", { id: "i1", kind: "insert", at: at("sat"), anchorHint: "cat ", text: "x" }, "The cat "],
    ["insert whose hint moved: placed after its unique occurrence", { id: "i2", kind: "insert", at: 3, anchorHint: "dog barked", text: " loudly" }, "dog barked"],
    ["insert with an invalid offset and a unique hint", { id: "i3", kind: "insert", at: -4, anchorHint: "on the", text: " old" }, "on the"],
    ["insert whose moved hint occurs twice is stale", { id: "i4", kind: "insert", at: 2, anchorHint: "the ", text: "x" }, null],
    ["insert without hint and an invalid offset is stale", { id: "i5", kind: "insert", at: 1.5, text: "x" }, null],
    ["Markdown insert whose hint must match exactly", { id: "i6", kind: "insert", at: 1, anchorHint: "dog  barked", offsetBasis: "markdown", text: "x" }, null],
  ])("%s", (_name, edit, before) => {
    const result = outcome(CAT, edit);
    if (before === null) expect(result.stale).toBe(true);
    else {
      expect(result.stale).toBe(false);
      expect(textBefore(CAT, result.at, before.length)).toBe(before);
    }
  });

  it("sends a Markdown-offset insert at the end of the text to the end of the last block", () => {
    const edit: CowriterEdit = { id: "e", kind: "insert", at: P.length, offsetBasis: "markdown", text: "More." };
    const { span, doc } = anchorIn(CAT, edit);
    expect(span.from).toBe(doc.content.size - 1);
    expect(span.stale).toBe(false);
  });
});

describe("anchoring search-and-replace blocks", () => {
  it.each<[string, string, string, Partial<Outcome>]>([
    ["unique text", CAT, "sat on the mat", { text: "sat on the mat", stale: false, recovered: false }],
    ["text that occurs twice is stale, not the first occurrence", CAT, "cat", { stale: true }],
    ["line breaks and spaces differ", CAT, "the mat.\n  A dog", { text: "the mat.|A dog", stale: false, recovered: true }],
    ["the sentence was edited since", CAT, "A dog barks at the cat.", { text: "A dog barked at the cat.", stale: false, recovered: true }],
    ["nothing similar", CAT, "Completely unrelated words here", { stale: true }],
    [
      "a sentence that grew since: the window stretches to its end",
      "<p>The cat sat on the mat.</p><p>A dog barked at that cat.</p><p>Then it slept.</p>",
      "A dog barked at the cat.",
      { text: "A dog barked at that cat.", stale: false, recovered: true },
    ],
    [
      "a sentence that shrank since: the window ends with it",
      "<p>The cat sat on the mat.</p><p>A dog barked at a cat.</p><p>Then it slept.</p>",
      "A dog barked at the cat.",
      { text: "A dog barked at a cat.", stale: false, recovered: true },
    ],
    [
      "a first line that grew: seeded by the unchanged line, the start moves back to it",
      "<p>Intro words here.</p><p>First line was edited, now today.</p><p>Second line stays exactly.</p>",
      "First line was edited today.\n\nSecond line stays exactly.",
      { text: "First line was edited, now today.|Second line stays exactly.", stale: false, recovered: true },
    ],
    ["[ENTIRE_DOCUMENT]", CAT, "  [ENTIRE_DOCUMENT]\r\n", { text: "The cat sat on the mat.|A dog barked at the cat.", stale: false }],
  ])("%s", (_name, html, searchContent, expected) => {
    expect(outcome(html, { id: "s", searchContent, replaceContent: "new" })).toMatchObject(expected);
  });

  it("puts an empty search right after the last text", () => {
    const { span, doc } = anchorIn(CAT, { id: "s", searchContent: "", replaceContent: "Appendix" });
    expect(span).toMatchObject({ stale: false });
    expect(span.from).toBe(span.to);
    expect(doc.textBetween(span.from - 4, span.from)).toBe("cat.");
  });

  it("takes a blank document whole for a non-empty replacement", () => {
    const { span } = anchorIn("<p></p>", { id: "s", searchContent: "whatever was there", replaceContent: "# New" });
    expect(span).toMatchObject({ from: 1, to: 1, stale: false, wholeDocument: true });
  });
});

describe("fuzzy matching never runs away", () => {
  const paragraphs = Array.from({ length: 60 }, (_, i) => `Paragraph ${i} talks about topic ${i * 7} in some detail and then moves on.`);
  const longDoc = paragraphs.map((p) => `<p>${p}</p>`).join("");

  it("does not try fuzzy matching on a needle past the length cap: it shows as stale", () => {
    // A passage with one word changed, longer than the cap and less than half the document.
    const passage = paragraphs.slice(0, 30).join("\n\n").replace("topic 0", "theme 0");
    const needle = passage + " ".repeat(0) + "x".repeat(Math.max(0, FUZZY_MAX_NEEDLE + 1 - passage.length));
    expect(needle.length).toBeGreaterThan(FUZZY_MAX_NEEDLE);
    const { span, ctx } = anchorIn(longDoc + longDoc, { id: "s", searchContent: needle, replaceContent: "new" });
    expect(span.stale).toBe(true);
    expect(ctx.budget.exhausted).toBe(false);
  });

  it("still takes a long needle that resembles the whole document as the whole document", () => {
    const needle = paragraphs.join("\n\n").replaceAll("detail", "depth");
    expect(needle.length).toBeGreaterThan(FUZZY_MAX_NEEDLE);
    const { span, doc } = anchorIn(longDoc, { id: "s", searchContent: needle, replaceContent: "new" });
    expect(span.stale).toBe(false);
    expect(doc.textBetween(span.from, span.to, "\n\n")).toBe(paragraphs.join("\n\n"));
  });

  it("gives up, stale, when repetitive text would make the search too costly", () => {
    const line = "the same sentence again";
    const repetitive = `<p>${Array.from({ length: 600 }, () => line).join("<br>")}</p>`.replaceAll("<br>", "</p><p>");
    const needle = Array.from({ length: 120 }, (_, i) => (i === 60 ? "a different sentence here" : line)).join("\n\n");
    const budget = new FuzzyBudget(2_000_000);
    const { span } = anchorIn(repetitive, { id: "s", searchContent: needle, replaceContent: "new" }, budget);
    expect(span.stale).toBe(true);
    expect(budget.exhausted).toBe(true);
  });
});
