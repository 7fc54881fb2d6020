import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { loadSanitizer } from "../paste/sanitizePaste.ts";
import { TextSelection } from "@tiptap/pm/state";
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { createContentEditor } from "../testContentEditor.ts";
import { serializeDocumentHtml } from "../schema/index.ts";

// jsdom has no clipboard events; the editor's paste only reads the event's data.
globalThis.ClipboardEvent ??= class extends Event {
  clipboardData = null;
} as unknown as typeof ClipboardEvent;

let editor: Editor | null = null;
beforeAll(() => loadSanitizer());
afterEach(() => {
  editor?.destroy();
  editor = null;
});

const ref = (id: string, n: string) => `<sup id="fnref:${n}"><a class="footnote-ref" data-id="${id}" href="#fn:${n}" data-reference-number="${n}">${n}</a></sup>`;
const note = (id: string, n: string, text: string) => `<li id="fn:${n}" data-id="${id}"><p>${text}</p></li>`;
const ONE = `<p>Claim${ref("a", "1")} stands.</p><ol class="footnotes">${note("a", "1", "Note A")}</ol>`;

/** "[1:a] Note A" per note; references as "n:id" in body order. */
function shape(doc: PMNode) {
  const refs: string[] = [];
  const notes: string[] = [];
  doc.descendants((node) => {
    if (node.type.name === "footnoteReference") refs.push(`${node.attrs.referenceNumber}:${node.attrs["data-id"]}`);
    if (node.type.name === "footnote") notes.push(`${node.attrs.id} ${node.textContent}`);
    return true;
  });
  return { refs, notes, last: doc.lastChild!.type.name };
}

function caretAt(e: Editor, text: string, offset = 0): void {
  let at = -1;
  e.state.doc.descendants((node, pos) => {
    if (at < 0 && node.isText && node.text!.includes(text)) at = pos + node.text!.indexOf(text) + offset;
  });
  e.view.dispatch(e.state.tr.setSelection(TextSelection.create(e.state.doc, at)));
}

function typeText(e: Editor, text: string): void {
  for (const ch of text) {
    const { from, to } = e.state.selection;
    const handled = e.view.someProp("handleTextInput", (f) => f(e.view, from, to, ch, () => e.state.tr.insertText(ch, from, to)));
    if (!handled) e.view.dispatch(e.state.tr.insertText(ch, from, to));
  }
}

describe("footnote numbering and list", () => {
  it("renumbers both notes and reorders the list when a footnote is added before an existing one", () => {
    editor = createContentEditor(ONE);
    caretAt(editor, "Claim");
    editor.commands.addFootnote();
    const s = shape(editor.state.doc);
    expect(s.refs.map((r) => r.split(":")[0])).toEqual(["1", "2"]);
    expect(s.refs[1]).toBe("2:a");
    expect(s.notes).toEqual(["fn:1 ", "fn:2 Note A"]);
    expect(s.last).toBe("footnotes");
  });

  it("deletes the note with its reference, and the whole list with the last reference", () => {
    editor = createContentEditor(ONE);
    let refPos = -1;
    editor.state.doc.descendants((n, p) => {
      if (n.type.name === "footnoteReference") refPos = p;
    });
    editor.view.dispatch(editor.state.tr.delete(refPos, refPos + 1));
    expect(shape(editor.state.doc)).toEqual({ refs: [], notes: [], last: "paragraph" });
    expect(serializeDocumentHtml(editor.state.doc)).not.toContain("footnotes");
  });

  it("gives a pasted copy of a referenced paragraph its own note", () => {
    editor = createContentEditor(ONE);
    caretAt(editor, "stands.", "stands.".length);
    editor.view.pasteHTML(`<p>Claim${ref("a", "1")} again.</p>`);
    const s = shape(editor.state.doc);
    expect(s.refs).toHaveLength(2);
    expect(new Set(s.refs.map((r) => r.split(":")[1])).size).toBe(2);
    expect(s.notes).toEqual(["fn:1 Note A", "fn:2 "]);
  });

  it('turns "[^1]" into a reference with a note, and leaves "[^]" as typed', () => {
    editor = createContentEditor("<p>Text</p>");
    caretAt(editor, "Text", 4);
    typeText(editor, "[^1]");
    expect(shape(editor.state.doc).notes).toEqual(["fn:1 "]);
    expect(editor.state.doc.firstChild!.textContent).toBe("Text");

    editor.destroy();
    editor = createContentEditor("<p>Text</p>");
    caretAt(editor, "Text", 4);
    typeText(editor, "[^]");
    expect(editor.state.doc.textContent).toBe("Text[^]");
    expect(shape(editor.state.doc).notes).toEqual([]);
  });
});

describe("footnote protection", () => {
  it("refuses Delete over a selection from the body into the notes, and allows it over the whole document", () => {
    editor = createContentEditor(ONE);
    const before = editor.state.doc;
    const inNote = before.content.size - 3;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(before, 3, inNote)));
    editor.commands.deleteSelection();
    expect(editor.state.doc.eq(before)).toBe(true);

    editor.commands.selectAll();
    editor.commands.deleteSelection();
    expect(editor.state.doc.textContent).toBe("");
  });
});
