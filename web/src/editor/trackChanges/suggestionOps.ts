// The document changes of suggesting mode, as plain functions over a transaction:
// marking text deleted, inserting tracked text, listing suggestions, and accepting or
// rejecting them. The extension decides when they run.
import type { Mark, MarkType, Node as PMNode, Schema } from "@tiptap/pm/model";
import { TextSelection, type Transaction } from "@tiptap/pm/state";
import type { TrackedChangeAttrs } from "../schema/marks/trackChanges.ts";

export interface SuggestingUser {
  id: string;
  name: string;
  color: string;
}

export interface Suggestion {
  id: string;
  type: "insertion" | "deletion";
  author: string;
  authorName: string;
  ts: string;
  from: number;
  to: number;
  text: string;
}

const COLORS = [
  "var(--colors-blue-500)",
  "var(--colors-purple-500)",
  "var(--colors-teal-500)",
  "var(--colors-rose-500)",
  "var(--colors-amber-600)",
  "var(--colors-indigo-500)",
];

/** One of six colours, the same for a user id wherever it is computed. */
export function colorForUser(id: string): string {
  let h = 0;
  for (let i = 0; i < id.length; i++) h = (Math.imul(h, 31) + id.charCodeAt(i)) | 0;
  return COLORS[Math.abs(h) % COLORS.length]!;
}

let counter = 0;
export function newSuggestionId(now: number = Date.now()): string {
  counter += 1;
  return `tc-${now.toString(36)}-${counter.toString(36)}`;
}

export function newAttrs(user: SuggestingUser): TrackedChangeAttrs {
  return { id: newSuggestionId(), author: user.id, authorName: user.name, ts: new Date().toISOString(), color: user.color };
}

function types(schema: Schema): { insertion: MarkType; deletion: MarkType } {
  return { insertion: schema.marks.tcInsertion!, deletion: schema.marks.tcDeletion! };
}

export function isTrackMark(mark: Mark): boolean {
  return mark.type.name === "tcInsertion" || mark.type.name === "tcDeletion";
}

interface Piece {
  from: number;
  to: number;
  insertion: boolean;
  deletion: boolean;
}

function textPieces(doc: PMNode, from: number, to: number): Piece[] {
  const { insertion, deletion } = types(doc.type.schema);
  const pieces: Piece[] = [];
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isText) return true;
    const start = Math.max(from, pos);
    const end = Math.min(to, pos + node.nodeSize);
    if (end > start) pieces.push({ from: start, to: end, insertion: insertion.isInSet(node.marks) !== undefined, deletion: deletion.isInSet(node.marks) !== undefined });
    return false;
  });
  return pieces;
}

export function rangeHasText(doc: PMNode, from: number, to: number): boolean {
  return textPieces(doc, from, to).length > 0;
}

/**
 * Marks [from, to) as deleted by the user: pending insertions inside it are removed
 * outright, other text gets one shared deletion mark. The caret goes to the range's
 * start. Returns the range's end after the change.
 */
export function markDeleted(tr: Transaction, from: number, to: number, user: SuggestingUser): number {
  const pieces = textPieces(tr.doc, from, to);
  const { deletion } = types(tr.doc.type.schema);
  const start = tr.mapping.maps.length;
  for (const piece of [...pieces].reverse()) if (piece.insertion) tr.delete(piece.from, piece.to);
  const mark = deletion.create(newAttrs(user));
  for (const piece of pieces) {
    if (piece.insertion || piece.deletion) continue;
    const mapping = tr.mapping.slice(start);
    tr.addMark(mapping.map(piece.from, 1), mapping.map(piece.to, -1), mark);
  }
  const mapping = tr.mapping.slice(start);
  const caret = mapping.map(from, -1);
  tr.setSelection(TextSelection.create(tr.doc, caret));
  return mapping.map(to, 1);
}

/** The insertion mark attributes of the same author right beside `pos`, so continued typing extends one suggestion. */
function adjoiningInsertion(doc: PMNode, pos: number, user: SuggestingUser): TrackedChangeAttrs | null {
  const $pos = doc.resolve(pos);
  const { insertion } = types(doc.type.schema);
  for (const node of [$pos.nodeBefore, $pos.nodeAfter]) {
    const mark = node?.isText ? insertion.isInSet(node.marks) : undefined;
    if (mark && mark.attrs.author === user.id) return mark.attrs as TrackedChangeAttrs;
  }
  return null;
}

/** The marks new text at `pos` takes, without any suggestion mark. */
export function plainMarksAt(tr: Transaction, pos: number): readonly Mark[] {
  const base = tr.storedMarks ?? tr.doc.resolve(pos).marks();
  return base.filter((mark) => !isTrackMark(mark));
}

/** Typing over [from, to): the range is marked deleted, the text inserted after it as a tracked insertion. */
export function insertTracked(tr: Transaction, from: number, to: number, text: string, user: SuggestingUser): void {
  const marksBefore = plainMarksAt(tr, from);
  let at = to;
  if (to > from) at = markDeleted(tr, from, to, user);
  if (text.length === 0) return;
  const { insertion } = types(tr.doc.type.schema);
  const attrs = adjoiningInsertion(tr.doc, at, user) ?? newAttrs(user);
  const node = tr.doc.type.schema.text(text, [...marksBefore, insertion.create(attrs)]);
  tr.insert(at, node);
  tr.setSelection(TextSelection.create(tr.doc, at + text.length));
  tr.setStoredMarks(null);
}

/** Every suggestion of the document: pieces with the same id form one. */
export function listSuggestions(doc: PMNode): Suggestion[] {
  const byId = new Map<string, Suggestion>();
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    for (const mark of node.marks) {
      if (!isTrackMark(mark)) continue;
      const attrs = mark.attrs as TrackedChangeAttrs;
      const type = mark.type.name === "tcInsertion" ? "insertion" : "deletion";
      const id = attrs.id ?? `${type}@${pos}`;
      const found = byId.get(id);
      if (found) {
        found.to = pos + node.nodeSize;
        found.text += node.text ?? "";
      } else {
        byId.set(id, { id, type, author: attrs.author, authorName: attrs.authorName, ts: attrs.ts, from: pos, to: pos + node.nodeSize, text: node.text ?? "" });
      }
    }
    return false;
  });
  return [...byId.values()];
}

/** How many suggestions (distinct ids) the document holds. */
export function countSuggestions(doc: PMNode): number {
  const ids = new Set<string>();
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    for (const mark of node.marks) if (isTrackMark(mark)) ids.add((mark.attrs.id as string | null) ?? `${mark.type.name}@${pos}`);
    return false;
  });
  return ids.size;
}

/**
 * Accepts or rejects the suggestions with `id` (all when null), last first. Accepting
 * removes deleted text and the insertion marks; rejecting removes inserted text and the
 * deletion marks. Returns whether anything was resolved.
 */
export function resolveSuggestions(tr: Transaction, id: string | null, accept: boolean): boolean {
  const { insertion, deletion } = types(tr.doc.type.schema);
  const pieces: Array<{ from: number; to: number; mark: Mark }> = [];
  tr.doc.descendants((node, pos) => {
    if (!node.isText) return true;
    for (const mark of node.marks) {
      if (!isTrackMark(mark)) continue;
      if (id !== null && mark.attrs.id !== id) continue;
      pieces.push({ from: pos, to: pos + node.nodeSize, mark });
    }
    return false;
  });
  if (pieces.length === 0) return false;
  const start = tr.mapping.maps.length;
  for (const piece of pieces.reverse()) {
    const mapping = tr.mapping.slice(start);
    const from = mapping.map(piece.from, 1);
    const to = mapping.map(piece.to, -1);
    if (to <= from) continue;
    const removeText = accept ? piece.mark.type === deletion : piece.mark.type === insertion;
    if (removeText) tr.delete(from, to);
    else tr.removeMark(from, to, piece.mark);
  }
  return true;
}
