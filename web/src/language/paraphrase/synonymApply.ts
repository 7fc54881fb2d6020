// Putting a chosen synonym in place of its word, as a proposed edit the writer accepts.
// Only while the same writer edits the same document in the same editor, and the range
// still holds the word: otherwise the writer is told the word could not be replaced.
import type { Editor } from "@tiptap/core";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { paraphraseBatch, stripEdges } from "./rules.ts";

export interface SynonymSpot {
  owner: string | null;
  documentId: string | null;
  editor: Editor;
  word: string;
  from: number;
  to: number;
}

/** The spot of the current word in the open editor, for a later replacement. */
export function spotOf(editor: Editor | null, word: string, range: { from: number; to: number } | null): SynonymSpot | null {
  if (!editor || editor.isDestroyed || !range || range.from >= range.to) return null;
  if (stripEdges(editor.state.doc.textBetween(range.from, range.to, "\n")).toLowerCase() !== word.toLowerCase()) return null;
  return { owner: authStore.getState().user?.id ?? null, documentId: editorStore.getState().documentId, editor, word, from: range.from, to: range.to };
}

export function replaceWithSynonym(spot: SynonymSpot | null, synonym: string, register: string, t: (key: string) => string): boolean {
  const ok = ((): boolean => {
    if (!spot || spot.editor.isDestroyed || !spot.editor.isEditable) return false;
    const store = editorStore.getState();
    if (store.editorInstance !== spot.editor || store.documentId !== spot.documentId || (authStore.getState().user?.id ?? null) !== spot.owner) return false;
    const doc = spot.editor.state.doc;
    if (spot.to > doc.content.size || stripEdges(doc.textBetween(spot.from, spot.to, "\n")).toLowerCase() !== spot.word.toLowerCase()) return false;
    const batch = paraphraseBatch(doc, spot, synonym, register, spot.documentId);
    if (!batch) return false;
    return spot.editor.commands.addCowriterEditBatch(batch) !== false;
  })();
  if (!ok) addNotification({ type: "error", title: t("synonyms.replace_error_title"), message: t("synonyms.replace_error_message") });
  return ok;
}
