import { describe, expect, it } from "vitest";
import { Editor, getHTMLFromFragment } from "@tiptap/core";
import { createEditorExtensions, PARSE_OPTIONS } from "../schema/index.ts";
import { storedDocuments } from "../schema/fixtures/storedDocuments.ts";
import { countWords } from "../plainTextContent.ts";
import { documentHtml } from "./documentHtml.ts";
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
