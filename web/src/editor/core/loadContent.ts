// Programmatic loads (opening a document, a server copy, a conflict, a restore, a
// remote apply) replace the content without becoming the writer's edit: the
// transaction carries the load and suppress metas, stays out of undo, emits no
// update, and the undo history is started afresh so nothing reaches across it.
import type { Editor } from "@tiptap/core";
import { EditorState } from "@tiptap/pm/state";
import { PARSE_OPTIONS } from "../schema/index.ts";
import { AUTHORSHIP_SUPPRESS, PROGRAMMATIC_LOAD } from "./transactionMeta.ts";

export function applyContentWithoutHistory(editor: Editor, html: string): void {
  if (editor.isDestroyed) return;
  editor
    .chain()
    .command(({ tr }) => {
      tr.setMeta("addToHistory", false).setMeta(PROGRAMMATIC_LOAD, true).setMeta(AUTHORSHIP_SUPPRESS, true);
      return true;
    })
    .setContent(html, { emitUpdate: false, parseOptions: PARSE_OPTIONS })
    .run();
  resetUndoHistory(editor);
}

/** A fresh editor state over the same document and plugins: empty undo and redo stacks. */
export function resetUndoHistory(editor: Editor): void {
  const { state } = editor;
  editor.view.updateState(EditorState.create({ doc: state.doc, selection: state.selection, plugins: state.plugins }));
}
