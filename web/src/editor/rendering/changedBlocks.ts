// The text blocks a transaction touched, so decoration plugins redo only those blocks
// instead of the whole document on every key.
import type { Node as PMNode } from "@tiptap/pm/model";
import type { Transaction } from "@tiptap/pm/state";

export interface BlockAt {
  node: PMNode;
  pos: number;
}

/** Ranges of the new document that the transaction's steps replaced. */
export function changedRanges(tr: Transaction): Array<{ from: number; to: number }> {
  const ranges: Array<{ from: number; to: number }> = [];
  tr.mapping.maps.forEach((map, i) => {
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      let from = newStart;
      let to = newEnd;
      // Later steps move what this one wrote.
      for (let j = i + 1; j < tr.mapping.maps.length; j++) {
        from = tr.mapping.maps[j]!.map(from, -1);
        to = tr.mapping.maps[j]!.map(to, 1);
      }
      ranges.push({ from, to });
    });
  });
  return ranges;
}

/** Every text block that overlaps one of the ranges (each once, in document order). */
export function textblocksIn(doc: PMNode, ranges: ReadonlyArray<{ from: number; to: number }>): BlockAt[] {
  const seen = new Set<number>();
  const out: BlockAt[] = [];
  const size = doc.content.size;
  for (const r of ranges) {
    const from = Math.max(0, Math.min(r.from, size));
    const to = Math.max(from, Math.min(r.to, size));
    doc.nodesBetween(from, to, (node, pos) => {
      if (!node.isTextblock) return true;
      if (!seen.has(pos)) {
        seen.add(pos);
        out.push({ node, pos });
      }
      return false;
    });
  }
  return out.sort((a, b) => a.pos - b.pos);
}

export function allTextblocks(doc: PMNode): BlockAt[] {
  const out: BlockAt[] = [];
  doc.descendants((node, pos) => {
    if (node.isTextblock) {
      out.push({ node, pos });
      return false;
    }
    return true;
  });
  return out;
}
