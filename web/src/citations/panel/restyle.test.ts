import { afterEach, describe, expect, it } from "vitest";
import { Editor } from "@tiptap/core";
import { createEditorExtensions } from "../../editor/schema/index.ts";
import { applyIfSame, pageLocators, updateMap } from "./restyle.ts";
import type { Citation } from "../citationsApi.ts";

const makeEditor = (html: string) => new Editor({ element: document.createElement("div"), extensions: createEditorExtensions(), content: html });

const liveEditors: Editor[] = [];
// An editor left alive would flush its DOM observer after the test environment is gone.
afterEach(() => {
  for (const editor of liveEditors.splice(0)) editor.destroy();
});
const editorOf = (html: string) => {
  const editor = makeEditor(html);
  liveEditors.push(editor);
  return editor;
};
const cite = (id: string, page: string) => `<span data-kestro-citation="${id}" data-cite-format="IEEE" data-cite-page="${page}">[1]</span>`;

describe("restyling", () => {
  it("sends each page once, en dash ranges included, and no page with a leading zero", () => {
    const editor = editorOf(`<p>${cite("a", "3–5")} ${cite("a", "3–5")} ${cite("a", "012")} ${cite("b", "7")}</p>`);
    expect(pageLocators(editor.state.doc)).toEqual([
      { citationId: "a", page: "3–5" },
      { citationId: "b", page: "7" },
    ]);
  });

  it("changes nothing in a document opened after the request started", () => {
    const first = editorOf(`<p><span data-kestro-citation="a">(Lee, 2020)</span></p>`);
    const second = editorOf(`<p><span data-kestro-citation="a">(Lee, 2020)</span></p>`);
    const map = updateMap([{ id: "a", inTextCitation: "[1]", citationFormat: "IEEE", inTextNarrative: null, redacted: false } as Citation]);
    expect(applyIfSame({ documentId: "d1", editor: first }, { documentId: "d2", editor: second }, map)).toBe(false);
    expect(second.getHTML()).toContain("(Lee, 2020)");
    expect(first.getHTML()).toContain("(Lee, 2020)");
    expect(applyIfSame({ documentId: "d1", editor: first }, { documentId: "d1", editor: first }, map)).toBe(true);
    expect(first.getHTML()).toContain("[1]");
  });

  it("leaves masked citations out of the update", () => {
    const map = updateMap(
      [
        { id: "a", inTextCitation: "(A, 1)", citationFormat: "APA7", redacted: false } as Citation,
        { id: "b", inTextCitation: null, citationFormat: "APA7", redacted: true } as Citation,
      ],
      [{ citationId: "a", page: "4", format: "APA7", rendered: "(A, 1, p. 4)", narrative: "A (1, p. 4)" }, { citationId: "b", page: "2", format: "APA7", rendered: "x", narrative: null }],
    );
    expect(Object.keys(map)).toEqual(["a"]);
    expect(map.a!.locators).toEqual({ "4": { rendered: "(A, 1, p. 4)", narrative: "A (1, p. 4)" } });
  });
});
