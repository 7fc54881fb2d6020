import { afterEach, describe, expect, it } from "vitest";
import type { Editor } from "@tiptap/core";
import { createTestEditor, describeBlocks } from "../proposedEdits/testEditor.ts";
import {
  clearFormatting,
  citedIdsOf,
  findMatches,
  mailBodyText,
  mailtoLink,
  meterNumber,
  nextMatch,
  normalizeLinkUrl,
  pagesFor,
  sourcesSummary,
} from "./chromeRules.ts";
import { findNext, lastFindQuery } from "./find.ts";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

describe("status counts", () => {
  it.each([
    { words: 0, pages: 0 },
    { words: 1, pages: 1 },
    { words: 250, pages: 1 },
    { words: 251, pages: 2 },
    { words: 5000, pages: 20 },
  ])("$words words give $pages pages in continuous view", ({ words, pages }) => {
    expect(pagesFor(words)).toBe(pages);
  });

  it.each([
    { records: ["a", "b", "c"], cited: ["a", "b"], text: "2/3", uncited: 1 },
    { records: ["a", "b"], cited: ["a", "b", "x"], text: "2", uncited: 0 },
    { records: ["a"], cited: [], text: "0/1", uncited: 1 },
  ])("sources $records with $cited cited read $text", ({ records, cited, text, uncited }) => {
    expect(sourcesSummary(records, new Set(cited))).toEqual({ text, uncited });
  });

  it("shows no sources without records, and reads cited ids from the document's citation nodes", () => {
    expect(sourcesSummary([], new Set(["a"]))).toBeNull();
    editor = createTestEditor(
      '<p>See <span data-kestro-citation="r1">(Lee, 2020)</span> and <span data-kestro-citation="r3">(Kim, 2019)</span>.</p><ul><li><p><span data-kestro-citation="r1">(Lee, 2020)</span></p></li></ul>',
    );
    const cited = citedIdsOf(editor.state.doc);
    expect([...cited].sort()).toEqual(["r1", "r3"]);
    expect(sourcesSummary(["r1", "r2", "r3"], cited)).toEqual({ text: "2/3", uncited: 1 });
  });

  it.each([
    [999, "999"],
    [1000, "1k"],
    [1250, "1.2k"],
    [9999, "9.9k"],
    [10000, "10k"],
    [12345, "12k"],
  ])("the usage meter writes %i as %s", (value, text) => {
    expect(meterNumber(value)).toBe(text);
  });
});

describe("the link form's address", () => {
  it.each([
    ["example.com/page", "https://example.com/page"],
    ["  https://example.com  ", "https://example.com"],
    ["http://example.com", "http://example.com"],
    ["mailto:lee@example.com", "mailto:lee@example.com"],
    ["localhost:3000/x", "https://localhost:3000/x"],
  ])("takes %s as %s", (input, url) => {
    expect(normalizeLinkUrl(input)).toEqual({ url });
  });

  it.each(["javascript:alert(1)", "data:text/html,<b>x</b>", "file:///etc/passwd", "ftp://files.example.com"])("refuses %s with a hint", (input) => {
    expect(normalizeLinkUrl(input)).toEqual({ error: "scheme" });
  });

  it("refuses a blank address", () => {
    expect(normalizeLinkUrl("   ")).toEqual({ error: "empty" });
  });
});

describe("find in the document", () => {
  it("finds case-insensitive matches inside blocks only, wrapping in both directions", () => {
    editor = createTestEditor("<h1>Cats</h1><p>The cat sat. A CAT ran.</p><p>ca</p><p>t alone</p>");
    const matches = findMatches(editor.state.doc, "cat");
    expect(matches.map((m) => editor!.state.doc.textBetween(m.from, m.to))).toEqual(["Cat", "cat", "CAT"]);
    const last = matches[2]!;
    expect(nextMatch(matches, last, false)).toEqual(matches[0]);
    expect(nextMatch(matches, matches[0]!, true)).toEqual(last);
  });

  it("selects the next match in the editor and keeps the trimmed query as the last one", () => {
    editor = createTestEditor("<p>one two one two</p>");
    expect(findNext(editor, "  two ", false)).toBe(true);
    const { from, to } = editor.state.selection;
    expect(editor.state.doc.textBetween(from, to)).toBe("two");
    expect(lastFindQuery()).toBe("two");
    expect(findNext(editor, "two", false)).toBe(true);
    expect(editor.state.selection.from).toBeGreaterThan(from);
    expect(findNext(editor, "   ", false)).toBe(false);
    expect(lastFindQuery()).toBe("two");
    expect(findNext(editor, "absent", false)).toBe(false);
  });
});

describe("clear formatting", () => {
  it("without a selection clears the whole document's marks and headings but keeps comments and tracked changes", () => {
    editor = createTestEditor(
      '<h1>Title</h1><h2>Part <strong>one</strong></h2><ul><li><p>item</p></li></ul>' +
        '<p><em>x</em> <span class="kestro-hl-comment" data-comment-thread="t1">noted</span> <span data-tc="insertion" data-tc-id="s1" data-tc-author="a">added</span></p>',
    );
    editor.commands.setTextSelection(3);
    clearFormatting(editor);
    expect(describeBlocks(editor.state.doc)).toEqual(["p Title", "p Part one", "p item", "p x noted added"]);
    const marks = new Set<string>();
    editor.state.doc.descendants((node) => node.marks.forEach((m) => marks.add(m.type.name)));
    expect(marks).toEqual(new Set(["comment", "tcInsertion"]));
  });

  it("with a selection clears only the selection", () => {
    editor = createTestEditor("<p><strong>bold one</strong></p><p><strong>bold two</strong></p>");
    editor.commands.setTextSelection({ from: 1, to: 5 });
    clearFormatting(editor);
    const boldText: string[] = [];
    editor.state.doc.descendants((node) => {
      if (node.isText && node.marks.some((m) => m.type.name === "bold")) boldText.push(node.text!);
    });
    expect(boldText).toEqual([" one", "bold two"]);
  });
});

describe("sending by e-mail", () => {
  it("cuts a 5000-character text to 1500 characters and an ellipsis, then the address", () => {
    const text = "word ".repeat(1000);
    const body = mailBodyText(text);
    expect(body.length).toBe(1500);
    expect(body.endsWith("word…")).toBe(true);
    const link = mailtoLink("Essay", text, "https://app.kestro.ai/documents/1");
    const decoded = decodeURIComponent(link.split("body=")[1]!);
    expect(decoded).toBe(`${body}\n\nhttps://app.kestro.ai/documents/1`);
    expect(link.startsWith("mailto:?subject=Essay&body=")).toBe(true);
  });

  it("normalises line ends and drops spaces before them; without subject and body the link is bare", () => {
    expect(mailBodyText(" a  \r\nb\t\rc ")).toBe("a\nb\nc");
    expect(mailtoLink("", "", "")).toBe("mailto:");
  });
});
