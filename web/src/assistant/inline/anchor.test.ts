import { describe, expect, it } from "vitest";
import { Slice } from "@tiptap/pm/model";
import { createTestEditor } from "../../editor/proposedEdits/testEditor.ts";
import { insertedRange, selectionAnchor } from "./anchor.ts";

describe("inline composer anchors", () => {
  it("a two-paragraph paste is anchored over exactly the pasted content", () => {
    const editor = createTestEditor("<p>Before text.</p><p>After.</p>");
    const source = createTestEditor("<p>First pasted paragraph.</p><p>Second pasted paragraph.</p>");
    // The caret sits after "Before " in the first paragraph.
    const at = 8;
    const tr = editor.state.tr.replace(at, at, new Slice(editor.schema.nodeFromJSON(source.state.doc.toJSON()).content, 1, 1));
    const range = insertedRange(tr)!;
    const next = editor.state.apply(tr);
    const text = next.doc.textBetween(range.from, range.to, "\n\n");
    expect(text).toContain("First pasted paragraph.");
    expect(text).toContain("Second pasted paragraph.");
    expect(text).not.toContain("After.");
    expect(next.doc.textBetween(0, range.from)).toBe("Before ");
  });

  it("an empty selection is the cursor; a range carries its text with blocks joined by a blank line", () => {
    const editor = createTestEditor("<p>One.</p><p>Two.</p>");
    editor.commands.setTextSelection(3);
    expect(selectionAnchor(editor.state)).toEqual({ kind: "cursor", from: 3, to: 3 });
    editor.commands.setTextSelection({ from: 1, to: 11 });
    expect(selectionAnchor(editor.state)).toMatchObject({ kind: "selection", from: 1, to: 11, text: "One.\n\nTwo." });
  });
});
