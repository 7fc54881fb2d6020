// A picker's asynchronous steps apply their results only while the picker, the document,
// the editor and the signed-in user are still the ones they started with: a lookup that
// answers after the picker closed or the writer switched documents is dropped.
import type { Editor } from "@tiptap/core";
import { authStore } from "../../core/session/authStore.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { citationPickerStore } from "../../editor/citations/index.ts";

export interface PickerSession {
  openCount: number;
  documentId: string | null;
  editor: Editor | null;
  userId: string | null;
}

export function startSession(): PickerSession {
  return {
    openCount: citationPickerStore.getState().openCount,
    documentId: editorStore.getState().documentId,
    editor: editorStore.getState().editorInstance,
    userId: authStore.getState().user?.id ?? null,
  };
}

/** The same document, editor (alive and editable) and user. */
export function sameContext(s: PickerSession): boolean {
  const e = editorStore.getState();
  return (
    e.documentId === s.documentId &&
    e.editorInstance === s.editor &&
    s.editor !== null &&
    !s.editor.isDestroyed &&
    s.editor.isEditable &&
    (authStore.getState().user?.id ?? null) === s.userId
  );
}

/** Still the same opening of the picker, and the same context. */
export function isCurrent(s: PickerSession, mounted: boolean): boolean {
  const p = citationPickerStore.getState();
  return mounted && p.citationPickerOpen && p.openCount === s.openCount && sameContext(s);
}
