import { afterEach, describe, expect, it } from "vitest";
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { createContentEditor } from "../testContentEditor.ts";
import { findHashtag } from "./hashtagTrigger.ts";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

/** The tag offered with the caret at the end of a paragraph holding `text`. */
function offered(text: string, html = `<p>${text}</p>`): string | null {
  editor?.destroy();
  editor = createContentEditor(html);
  const end = editor.state.doc.firstChild!.nodeSize - 1;
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, end)));
  return findHashtag(editor.state)?.name ?? null;
}

describe("which typed hashtags are offered as tags", () => {
  it.each([
    ["a word after a space", "Notes on #methods", "methods"],
    ["at the start of the line", "#thesis", "thesis"],
    ["inner hyphens and underscores kept whole", "about #second-language_writing", "second-language_writing"],
    ["letters of any script", "тема #лексика", "лексика"],
    ["one letter is too short", "see #a", null],
    ["glued to a word (an anchor, not a tag)", "page#intro", null],
    ["starting with a hyphen", "see #-x", null],
    ["ended by a space: the writer moved on", "see #methods&nbsp;", null],
    ["digits and letters mixed", "#2024-cohort", "2024-cohort"],
    ["61 characters is too long", `#${"a".repeat(61)}`, null],
    ["60 characters is offered", `#${"a".repeat(60)}`, "a".repeat(60)],
  ])("%s", (_name, text, tag) => {
    expect(offered(text)).toBe(tag);
  });

  it("offers nothing inside a code block or with text selected", () => {
    expect(offered("", "<pre><code>#include</code></pre>")).toBeNull();
    editor = createContentEditor("<p>see #methods</p>");
    editor.commands.setTextSelection({ from: 5, to: 13 });
    expect(findHashtag(editor.state)).toBeNull();
  });

  it("points at the hash sign, where the offer is anchored", () => {
    offered("Notes on #methods");
    const found = findHashtag(editor!.state)!;
    expect(editor!.state.doc.textBetween(found.from, found.from + 1)).toBe("#");
  });
});
