// Keeps the open document in step with its citation records: plain citation text becomes
// citation nodes when the records arrive (after every load too), and the bibliography
// follows the server's formatted reference list. Both are bookkeeping: they stay out of
// undo, are not the writer's authorship, and dispatch nothing when nothing changes. A
// masked reference list is never written into a document.
import type { Editor } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { AUTHORSHIP_SUPPRESS, PROGRAMMATIC_LOAD } from "../editor/core/transactionMeta.ts";
import { materializeInto, type CitationMarker } from "../editor/citations/index.ts";
import { isLockedList, type ReferenceList } from "./citationsApi.ts";

function bookkeeping(tr: Transaction): Transaction {
  return tr.setMeta("addToHistory", false).setMeta(AUTHORSHIP_SUPPRESS, true);
}

/** Turns citation text into nodes; true when anything changed. */
export function materializeOnLoad(editor: Editor, markers: readonly CitationMarker[]): boolean {
  if (editor.isDestroyed || markers.length === 0) return false;
  const tr = editor.state.tr;
  if (materializeInto(tr, markers) === 0) return false;
  editor.view.dispatch(bookkeeping(tr));
  return true;
}

const sameList = (a: readonly unknown[], b: readonly string[]) => a.length === b.length && a.every((item, i) => item === b[i]);

/** Writes the list into every bibliography whose references differ; true when anything changed. */
export function syncBibliography(editor: Editor, list: Pick<ReferenceList, "format" | "references" | "redacted">): boolean {
  if (editor.isDestroyed || isLockedList(list)) return false;
  const tr = editor.state.tr;
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name !== "bibliography") return !node.isTextblock;
    const stored = Array.isArray(node.attrs.references) ? (node.attrs.references as unknown[]) : [];
    if (!sameList(stored, list.references) || node.attrs.format !== list.format) {
      tr.setNodeMarkup(pos, undefined, { ...node.attrs, format: list.format, references: [...list.references] });
    }
    return false;
  });
  if (!tr.docChanged) return false;
  editor.view.dispatch(bookkeeping(tr));
  return true;
}

/** Whether a transaction replaced the content as a load (a document opened, a server copy). */
export const isLoad = (tr: Transaction) => tr.getMeta(PROGRAMMATIC_LOAD) === true;
