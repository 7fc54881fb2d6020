import { afterEach, describe, expect, it } from "vitest";
import { Editor } from "@tiptap/core";
import { undo } from "@tiptap/pm/history";
import { createEditorExtensions, PARSE_OPTIONS } from "../editor/schema/index.ts";
import { applyContentWithoutHistory } from "../editor/core/loadContent.ts";
import { materializeOnLoad, syncBibliography } from "./documentSync.ts";

const markers = [{ citationId: "c1", format: "APA7", rendered: "(Lee, 2020)", narrative: null }];

const liveEditors: Editor[] = [];
// An editor left alive would flush its DOM observer after the test environment is gone.
afterEach(() => {
  for (const editor of liveEditors.splice(0)) editor.destroy();
});

function editorWith(html: string) {
  const editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions(), content: "<p></p>", parseOptions: PARSE_OPTIONS });
  liveEditors.push(editor);
  applyContentWithoutHistory(editor, html);
  return editor;
}

function transactions(editor: Editor) {
  const seen: Array<{ history: unknown; suppress: unknown }> = [];
  editor.on("transaction", ({ transaction }) => seen.push({ history: transaction.getMeta("addToHistory"), suppress: transaction.getMeta("authorshipSource:suppress") }));
  return seen;
}

describe("bringing a loaded document in step with its citations", () => {
  it("materialises as bookkeeping that undo does not reach, once", () => {
    const editor = editorWith("<p>Revise more (Lee, 2020, p. 14).</p>");
    const seen = transactions(editor);
    expect(materializeOnLoad(editor, markers)).toBe(true);
    expect(seen).toEqual([{ history: false, suppress: true }]);
    expect(editor.getHTML()).toContain('data-cite-page="14"');
    // Undo after opening does nothing: the citation stays.
    expect(undo(editor.state, editor.view.dispatch)).toBe(false);
    expect(editor.getHTML()).toContain("data-kestro-citation");
    // Nothing left to convert: nothing dispatched.
    expect(materializeOnLoad(editor, markers)).toBe(false);
    expect(seen).toHaveLength(1);
  });

  it("writes a changed reference list into the bibliography, never a masked one, and nothing when unchanged", () => {
    const editor = editorWith('<p>Text</p><aside data-kestro-bibliography="true" data-cite-format="APA7" data-cite-references="[&quot;Old&quot;]"></aside>');
    const seen = transactions(editor);
    const masked = { format: "APA7", references: ["New", "Upgrade to view this reference"], redacted: false };
    expect(syncBibliography(editor, masked)).toBe(false);
    expect(syncBibliography(editor, { format: "APA7", references: ["New"], redacted: true })).toBe(false);
    expect(syncBibliography(editor, { format: "IEEE", references: ["[1] New"], redacted: false })).toBe(true);
    expect(syncBibliography(editor, { format: "IEEE", references: ["[1] New"], redacted: false })).toBe(false);
    expect(seen).toEqual([{ history: false, suppress: true }]);
    expect(editor.getHTML()).toContain("[1] New");
  });
});
