import { afterEach, describe, expect, it } from "vitest";
import type { Editor } from "@tiptap/core";
import { createContentEditor } from "../testContentEditor.ts";
import { collectXrefTargets } from "./xrefTargets.ts";
import { insertReferenceTo } from "./CrossRefPicker.tsx";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

const DOC =
  "<h1>Title</h1><h2>Method</h2><h3>Sample</h3>" +
  '<figure data-document-image="" data-attachment-id="att1" data-upload-state="ready"><img alt="Setup" src="https://x.test/a.png"><figcaption></figcaption></figure>' +
  "<table><tbody><tr><td><p>Results by group</p></td></tr></tbody></table><h2>Discussion</h2><p>See </p>";

describe("cross-reference targets", () => {
  it("numbers figures, tables and sections in document order", () => {
    editor = createContentEditor(DOC);
    expect(collectXrefTargets(editor.state.doc).map((t) => [t.type, t.label, t.preview])).toEqual([
      ["section", "§1", "Title"],
      ["section", "§1.1", "Method"],
      ["section", "§1.1.1", "Sample"],
      ["figure", "Fig. 1", "Setup"],
      ["table", "Table 1", "Results by group"],
      ["section", "§1.2", "Discussion"],
    ]);
  });

  it("labels a reference from its target and shows ?? once the heading is gone", () => {
    editor = createContentEditor(DOC);
    editor.commands.focus("end");
    const method = collectXrefTargets(editor.state.doc).find((t) => t.label === "§1.1")!;
    expect(insertReferenceTo(editor, method)).toBe(true);
    const label = () => editor!.view.dom.querySelector(".kestro-crossref")!;
    expect(label().getAttribute("data-xref-label")).toBe("§1.1");

    const heading = collectXrefTargets(editor.state.doc).find((t) => t.preview === "Method")!;
    editor.view.dispatch(editor.state.tr.delete(heading.pos, heading.pos + editor.state.doc.nodeAt(heading.pos)!.nodeSize));
    expect(label().getAttribute("data-xref-label")).toBe("??");
    expect(label().hasAttribute("data-xref-missing")).toBe(true);
  });

  it("follows its figure when another figure is added before it", () => {
    editor = createContentEditor(DOC);
    editor.commands.focus("end");
    insertReferenceTo(editor, collectXrefTargets(editor.state.doc).find((t) => t.type === "figure")!);
    editor.commands.insertContentAt(0, { type: "documentImage", attrs: { attachmentId: "att0", src: "https://x.test/0.png" } });
    expect(editor.view.dom.querySelector(".kestro-crossref")!.getAttribute("data-xref-label")).toBe("Fig. 2");
  });
});
