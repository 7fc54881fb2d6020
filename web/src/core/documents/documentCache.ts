// The cached detail of a document never goes back to an older revision, and each
// editor remembers which stored copies are its own writes and which revision it
// has seen as its own content.
import type { QueryClient } from "@tanstack/react-query";
import type { Editor } from "@tiptap/core";
import { documentDetailKey, type DocumentRecord } from "./documentTypes.ts";

export type MergeClass = "unseeded" | "newer" | "same" | "superseded";

const MAX_OWN_WRITES_PER_DOCUMENT = 4;

interface EditorRecords {
  ownWrites: Array<{ documentId: string; html: string }>;
  knownRevision: { documentId: string; revision: number } | null;
}

const records = new WeakMap<Editor, EditorRecords>();

function recordsOf(editor: Editor): EditorRecords {
  let r = records.get(editor);
  if (!r) {
    r = { ownWrites: [], knownRevision: null };
    records.set(editor, r);
  }
  return r;
}

function classify(cached: DocumentRecord | undefined, incoming: DocumentRecord): MergeClass {
  if (!cached) return "unseeded";
  if (incoming.revision > cached.revision) return "newer";
  if (incoming.revision === cached.revision) return "same";
  return "superseded";
}

export const documentCache = {
  classify(queryClient: QueryClient, doc: DocumentRecord): MergeClass {
    return classify(queryClient.getQueryData<DocumentRecord>(documentDetailKey(doc.id)), doc);
  },

  /**
   * Writes the copy only when it is newer than the cached one (an empty cache is
   * left to the detail query). Answers false only when the copy is older.
   */
  async merge(queryClient: QueryClient, doc: DocumentRecord): Promise<boolean> {
    const key = documentDetailKey(doc.id);
    const kind = classify(queryClient.getQueryData<DocumentRecord>(key), doc);
    if (kind !== "newer") return kind !== "superseded";
    if (queryClient.isFetching({ queryKey: key, exact: true }) > 0) {
      // An older read in flight must not land on top of this copy.
      await queryClient.cancelQueries({ queryKey: key, exact: true });
    }
    const again = classify(queryClient.getQueryData<DocumentRecord>(key), doc);
    if (again === "newer") queryClient.setQueryData(key, doc);
    return again !== "superseded";
  },

  async patchContent(queryClient: QueryClient, documentId: string, html: string): Promise<void> {
    const key = documentDetailKey(documentId);
    if (!queryClient.getQueryData<DocumentRecord>(key)) return;
    if (queryClient.isFetching({ queryKey: key, exact: true }) > 0) await queryClient.cancelQueries({ queryKey: key, exact: true });
    const cached = queryClient.getQueryData<DocumentRecord>(key);
    if (cached) queryClient.setQueryData(key, { ...cached, content: html });
  },

  /** Remembers an HTML this editor sent; the returned function forgets exactly that entry. */
  recordOwnWrite(editor: Editor, documentId: string, html: string): () => void {
    const r = recordsOf(editor);
    const entry = { documentId, html };
    r.ownWrites.push(entry);
    const ofDocument = r.ownWrites.filter((w) => w.documentId === documentId);
    if (ofDocument.length > MAX_OWN_WRITES_PER_DOCUMENT) r.ownWrites.splice(r.ownWrites.indexOf(ofDocument[0]!), 1);
    return () => {
      const i = r.ownWrites.indexOf(entry);
      if (i >= 0) r.ownWrites.splice(i, 1);
    };
  },

  isOwnWrite(editor: Editor, documentId: string, html: string): boolean {
    return recordsOf(editor).ownWrites.some((w) => w.documentId === documentId && w.html === html);
  },

  setKnownRevision(editor: Editor, documentId: string, revision: number | null): void {
    const r = recordsOf(editor);
    if (revision === null) {
      if (r.knownRevision?.documentId === documentId) r.knownRevision = null;
      return;
    }
    r.knownRevision = { documentId, revision };
  },

  getKnownRevision<F>(editor: Editor, documentId: string, fallback: F): number | F {
    const known = records.get(editor)?.knownRevision;
    return known && known.documentId === documentId ? known.revision : fallback;
  },
};
