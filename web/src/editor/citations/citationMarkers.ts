// The open document's citation markers, as the citations area last read them from the
// server. Whoever changes the text in bulk (an accepted edit batch) turns the citation
// text it brought back into citation nodes with them.
import type { Editor } from "@tiptap/core";
import { create } from "zustand";
import { editorStore } from "../editorStore.ts";
import type { CitationMarker } from "./materialize.ts";

export const citationMarkersStore = create<{ documentId: string | null; markers: readonly CitationMarker[] }>()(() => ({
  documentId: null,
  markers: [],
}));

/** The markers of a document, or none when the citations area has not read them. */
export function citationMarkersFor(documentId: string | null): readonly CitationMarker[] {
  const s = citationMarkersStore.getState();
  return documentId !== null && s.documentId === documentId ? s.markers : [];
}

/**
 * Turns citation text in the open document into citation nodes, as its own undo step
 * with the change that brought the text. False when nothing was converted.
 */
export function materializeTextCitations(editor: Editor): boolean {
  if (editor.isDestroyed) return false;
  const markers = citationMarkersFor(editorStore.getState().documentId);
  return markers.length > 0 && editor.commands.materializeTextCitations(markers);
}
