// Where the inline composer points: the selection, the cursor, or a fragment the writer
// just pasted. A pasted fragment's range comes from the paste transaction's own step
// maps, so it covers exactly the inserted content whatever blocks it spans.
import type { Transaction } from "@tiptap/pm/state";
import type { EditorState } from "@tiptap/pm/state";

export type AnchorKind = "selection" | "cursor" | "pasted_fragment";

export interface InlineAnchor {
  kind: AnchorKind;
  from: number;
  to: number;
  text?: string;
  coords?: { left: number; top: number; bottom: number };
}

export const PASTE_MIN_CHARS = 100;
export const PASTE_TEXT_MAX = 8_000;
export const PASTE_OFFER_MS = 8_000;

/** The range the transaction's steps inserted, in the new document; null when nothing was inserted. */
export function insertedRange(tr: Transaction): { from: number; to: number } | null {
  let from = Infinity;
  let to = -Infinity;
  const maps = tr.mapping.maps;
  maps.forEach((map, index) => {
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      // Carry the range through the steps that came after this one.
      const rest = tr.mapping.slice(index + 1);
      const start = rest.map(newStart, -1);
      const end = rest.map(newEnd, 1);
      if (end > start) {
        from = Math.min(from, start);
        to = Math.max(to, end);
      }
    });
  });
  return Number.isFinite(from) && to > from ? { from, to } : null;
}

/** The selection (or the cursor when it is empty), with its text for a non-empty range. */
export function selectionAnchor(state: EditorState): InlineAnchor {
  const { from, to, empty } = state.selection;
  if (empty) return { kind: "cursor", from, to: from };
  return { kind: "selection", from, to, text: state.doc.textBetween(from, to, "\n\n") };
}
