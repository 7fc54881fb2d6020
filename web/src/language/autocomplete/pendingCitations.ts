// Citations that an accepted suggestion put in the text before the server made them.
// Such a node carries a placeholder id until its citation arrives; then it takes the
// real attributes, or goes when the citation could not be made. The table lives for the
// page, because undo, redo and paste can bring a placeholder back at any time.
import type { Node as PMNode } from "@tiptap/pm/model";
import type { EditorState, Transaction } from "@tiptap/pm/state";
import { AUTHORSHIP_SUPPRESS } from "../../editor/core/transactionMeta.ts";

export const PENDING_PREFIX = "ac-pending-";

export interface ResolvedCitation {
  citationId: string;
  format: string;
  rendered: string;
}

export type PendingCitation =
  | { state: "waiting"; dropSpaceBefore: boolean }
  | { state: "resolved"; dropSpaceBefore: boolean; attrs: ResolvedCitation }
  | { state: "failed"; dropSpaceBefore: boolean }
  | { state: "unknown"; dropSpaceBefore: false };

const table = new Map<string, PendingCitation>();
let counter = 0;

export function newPendingId(now: number = Date.now()): string {
  counter += 1;
  return `${PENDING_PREFIX}${now.toString(36)}-${counter}`;
}

export function setPending(id: string, value: Exclude<PendingCitation, { state: "unknown" }>): void {
  table.set(id, value);
}

/** An id this page never made (a page closed while a cite waited saved it) counts as unknown. */
export function pendingCitation(id: string): PendingCitation {
  return table.get(id) ?? { state: "unknown", dropSpaceBefore: false };
}

export const isPendingId = (id: unknown): id is string => typeof id === "string" && id.startsWith(PENDING_PREFIX);

interface Found {
  pos: number;
  node: PMNode;
  id: string;
}

function pendingNodes(doc: PMNode, ranges: ReadonlyArray<readonly [number, number]> | null): Found[] {
  const found: Found[] = [];
  const seen = new Set<number>();
  const visit = (node: PMNode, pos: number) => {
    if (node.type.name === "citation" && isPendingId(node.attrs.citationId) && !seen.has(pos)) {
      seen.add(pos);
      found.push({ pos, node, id: node.attrs.citationId as string });
    }
  };
  if (ranges === null) doc.descendants((node, pos) => visit(node, pos));
  else for (const [from, to] of ranges) doc.nodesBetween(Math.max(0, from), Math.min(doc.content.size, to), (node, pos) => visit(node, pos));
  return found;
}

/** The parts of the final document that the transactions changed. */
export function changedRanges(transactions: readonly Transaction[]): Array<[number, number]> {
  const ranges: Array<[number, number]> = [];
  transactions.forEach((tr, t) => {
    tr.mapping.maps.forEach((map, index) => {
      const rest = tr.mapping.slice(index + 1);
      map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
        let from = rest.map(newStart, -1);
        let to = rest.map(newEnd, 1);
        for (const later of transactions.slice(t + 1)) {
          from = later.mapping.map(from, -1);
          to = later.mapping.map(to, 1);
        }
        ranges.push([from, to]);
      });
    });
  });
  return ranges;
}

/**
 * Settles placeholder citations: resolved ones take their attributes, failed and unknown
 * ones go (a failed one with the space its suggestion put before it), waiting ones stay.
 * Kept out of the undo history and of authorship: it is bookkeeping, not writing.
 * `ranges` null means the whole document.
 */
export function pendingFixup(state: EditorState, ranges: ReadonlyArray<readonly [number, number]> | null): Transaction | null {
  const found = pendingNodes(state.doc, ranges);
  if (found.length === 0) return null;
  const tr = state.tr;
  // From the end, so earlier positions stay valid.
  for (const { pos, node, id } of found.sort((a, b) => b.pos - a.pos)) {
    const pending = pendingCitation(id);
    if (pending.state === "waiting") continue;
    if (pending.state === "resolved") {
      tr.setNodeMarkup(pos, undefined, { ...node.attrs, ...pending.attrs });
      continue;
    }
    const spaceBefore = pending.state === "failed" && pending.dropSpaceBefore && pos > 0 && tr.doc.textBetween(pos - 1, pos) === " ";
    tr.delete(spaceBefore ? pos - 1 : pos, pos + node.nodeSize);
  }
  if (!tr.docChanged) return null;
  return tr.setMeta("addToHistory", false).setMeta(AUTHORSHIP_SUPPRESS, true);
}
