import { describe, expect, it, vi } from "vitest";
import { Editor, getHTMLFromFragment } from "@tiptap/core";
import { createEditorExtensions, PARSE_OPTIONS } from "../schema/index.ts";
import { storedDocuments } from "../schema/fixtures/storedDocuments.ts";
import { countWords } from "../plainTextContent.ts";
import { documentHtml, warmDocumentHtml } from "./documentHtml.ts";
import { countsOf } from "./counts.ts";
import { documentPlainText } from "./plainText.ts";

function editorWith(html: string): Editor {
  return new Editor({ extensions: createEditorExtensions(), content: html, parseOptions: PARSE_OPTIONS });
}

/** What the whole-document functions give: the block-by-block ones must match them exactly. */
function whole(editor: Editor) {
  const doc = editor.state.doc;
  return {
    html: getHTMLFromFragment(doc.content, editor.schema),
    words: countWords(documentPlainText(doc, "\n")),
    chars: documentPlainText(doc, "\n\n").length,
  };
}

const extra = {
  lists: "<h1>Title</h1><ul><li><p>one two</p></li><li><p>three</p><ul><li><p>four five six</p></li></ul></li></ul><p>after</p>",
  emptyBlocks: "<p></p><p>word</p><p></p><blockquote><p>quoted words here</p><p></p></blockquote>",
  breaks: "<p>line one<br>line two</p><hr><p>next</p>",
};

describe("block-by-block HTML and counts", () => {
  it.each(Object.entries({ ...storedDocuments, ...extra }))("equal the whole-document results for %s, before and after edits", (_name, html) => {
    const editor = editorWith(html);
    const blockwise = () => ({ html: documentHtml(editor.state.doc), ...countsOf(editor) });
    expect(blockwise()).toEqual(whole(editor));
    // Edits in the first and last blocks and a new block: the kept blocks come from the cache.
    editor.commands.setTextSelection(1);
    editor.commands.insertContent("early ");
    expect(blockwise()).toEqual(whole(editor));
    editor.commands.focus("end");
    editor.commands.insertContent(" late words");
    editor.commands.splitBlock();
    editor.commands.insertContent("a new block");
    expect(blockwise()).toEqual(whole(editor));
    editor.destroy();
  });
});

describe("building a loaded document's HTML in idle time", () => {
  /** Idle periods handed out one at a time; each block serialised takes 1 ms of the page's clock. */
  function idlePeriods() {
    const waiting: Array<() => void> = [];
    let clock = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (clock += 1));
    return {
      idle: (work: () => void) => {
        waiting.push(work);
        return () => waiting.splice(waiting.indexOf(work) >>> 0, 1);
      },
      runOne: () => waiting.shift()?.(),
      get waiting() {
        return waiting.length;
      },
    };
  }

  it("fills the cache a few blocks per idle period, so a later save serialises nothing old", () => {
    const paragraphs = Array.from({ length: 40 }, (_, i) => `<p>paragraph ${i} with <strong>bold</strong> words</p>`).join("");
    const editor = editorWith(`<h1>Long</h1>${paragraphs}`);
    const periods = idlePeriods();
    warmDocumentHtml(editor.state.doc, periods.idle);
    let slices = 0;
    while (periods.waiting > 0) {
      periods.runOne();
      slices++;
    }
    expect(slices).toBeGreaterThan(5);
    // Every block is cached now: warming again has nothing to do.
    warmDocumentHtml(editor.state.doc, periods.idle);
    expect(periods.waiting).toBe(0);
    expect(documentHtml(editor.state.doc)).toBe(getHTMLFromFragment(editor.state.doc.content, editor.schema));
    vi.restoreAllMocks();
    editor.destroy();
  });

  it("stops when the document goes away", () => {
    const editor = editorWith(Array.from({ length: 30 }, (_, i) => `<p>block ${i}</p>`).join(""));
    const periods = idlePeriods();
    const stop = warmDocumentHtml(editor.state.doc, periods.idle);
    periods.runOne();
    expect(periods.waiting).toBe(1);
    stop();
    expect(periods.waiting).toBe(0);
    vi.restoreAllMocks();
    editor.destroy();
  });
});
