// Programmatic loads (opening a document, a server copy, a conflict, a restore, a
// remote apply) replace the content without becoming the writer's edit: the
// transaction carries the load and suppress metas, stays out of undo, emits no
// update, and the undo history is started afresh so nothing reaches across it.
import type { Editor } from "@tiptap/core";
import { EditorState, Selection, TextSelection } from "@tiptap/pm/state";
import type { Node as PMNode } from "@tiptap/pm/model";
import { changedStretch } from "./mergeChanges.ts";
import { PARSE_OPTIONS } from "../schema/index.ts";
import { AUTHORSHIP_SUPPRESS, PROGRAMMATIC_LOAD } from "./transactionMeta.ts";

export function applyContentWithoutHistory(editor: Editor, html: string): void {
  if (editor.isDestroyed) return;
  replaceAsLoad(editor, html);
  resetUndoHistory(editor);
}

function replaceAsLoad(editor: Editor, html: string): void {
  editor
    .chain()
    .command(({ tr }) => {
      tr.setMeta("addToHistory", false).setMeta(PROGRAMMATIC_LOAD, true).setMeta(AUTHORSHIP_SUPPRESS, true);
      return true;
    })
    .setContent(html, { emitUpdate: false, parseOptions: PARSE_OPTIONS })
    .run();
}

/** A fresh editor state over the same document and plugins: empty undo and redo stacks. */
export function resetUndoHistory(editor: Editor, selection: Selection = editor.state.selection): void {
  const { state } = editor;
  editor.view.updateState(EditorState.create({ doc: state.doc, selection, plugins: state.plugins }));
}

/**
 * Where a position of `before` lies in `after`, for two versions of one text: before
 * the first difference it stays, after the last it moves with the end, and inside the
 * changed stretch it goes to the stretch's end.
 */
export function mapAcrossReplacement(before: PMNode, after: PMNode, pos: number): number {
  const changed = changedStretch(before, after);
  if (!changed) return Math.min(pos, after.content.size);
  const { from, toBase, toChanged } = changed;
  const mapped = pos <= from ? pos : pos >= toBase ? pos - toBase + toChanged : toChanged;
  return Math.max(0, Math.min(mapped, after.content.size));
}

/**
 * Replaces the content like `applyContentWithoutHistory`, without taking the editor's
 * focus away (it stays editable), and keeps the caret at the mapped position.
 */
export function applyContentKeepingCaret(editor: Editor, html: string): void {
  if (editor.isDestroyed) return;
  const before = editor.state;
  const hadFocus = editor.view.hasFocus();
  replaceAsLoad(editor, html);
  const doc = editor.state.doc;
  const anchor = mapAcrossReplacement(before.doc, doc, before.selection.anchor);
  const head = mapAcrossReplacement(before.doc, doc, before.selection.head);
  let selection: Selection;
  try {
    selection = TextSelection.between(doc.resolve(anchor), doc.resolve(head));
  } catch {
    selection = Selection.atEnd(doc);
  }
  resetUndoHistory(editor, selection);
  if (hadFocus && !editor.view.hasFocus()) editor.view.focus();
}
