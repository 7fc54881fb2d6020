// "Insert equation": a formula "$x$" in place of the selection, opened in the equation editor.
import type { Editor } from "@tiptap/core";
import { openEquationEditor } from "./equationEvents.ts";

export function insertEquation(editor: Editor): void {
  const { from } = editor.state.selection;
  if (!editor.chain().focus().insertContent("$x$").run()) return;
  openEquationEditor({ from, to: from + 3, latex: "x" });
}
