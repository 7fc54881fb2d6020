// A Markdown rewrite carries citations only as their rendered text. Before applying it
// the citations and the bibliography of the rewritten blocks are recorded; afterwards
// every citation that went missing there and whose rendered text is still there becomes
// a citation node again, and a bibliography that disappeared is put back at the end.
// Only the rewritten region is looked at, so text elsewhere that merely reads like a
// citation is never turned into one (and a long document is not walked per edit).
import type { Attrs, Node as PMNode } from "@tiptap/pm/model";
import type { Transform } from "@tiptap/pm/transform";

interface RecordedCitation {
  attrs: Attrs;
  rendered: string;
}

export interface CitationRecord {
  from: number;
  to: number;
  /** Steps of the transform when the record was taken; later steps move the region. */
  steps: number;
  citations: Map<string, RecordedCitation[]>;
  bibliography: Attrs | null;
}

function citationKey(node: PMNode): string {
  return String(node.attrs.citationId ?? "");
}

/** The top-level blocks that [from, to) touches. */
export function touchedRegion(doc: PMNode, from: number, to: number): { from: number; to: number } {
  const $from = doc.resolve(from);
  const $to = doc.resolve(to);
  return { from: $from.depth > 0 ? $from.before(1) : from, to: $to.depth > 0 ? $to.after(1) : to };
}

export function recordCitations(tr: Transform, from: number, to: number): CitationRecord {
  const citations = new Map<string, RecordedCitation[]>();
  let bibliography: Attrs | null = null;
  tr.doc.nodesBetween(from, to, (node) => {
    if (node.type.name === "bibliography") {
      bibliography ??= node.attrs;
      return false;
    }
    if (node.type.name === "citation") {
      const key = citationKey(node);
      const list = citations.get(key) ?? [];
      list.push({ attrs: node.attrs, rendered: String(node.attrs.rendered ?? "") });
      citations.set(key, list);
    }
    return true;
  });
  return { from, to, steps: tr.steps.length, citations, bibliography };
}

function countCitations(doc: PMNode, from: number, to: number): Map<string, number> {
  const counts = new Map<string, number>();
  doc.nodesBetween(from, to, (node) => {
    if (node.type.name === "bibliography") return false;
    if (node.type.name === "citation") counts.set(citationKey(node), (counts.get(citationKey(node)) ?? 0) + 1);
    return true;
  });
  return counts;
}

/** First place in [from, to) where `rendered` lies inside one text node, outside the bibliography. */
function findRenderedText(doc: PMNode, from: number, to: number, rendered: string): number | null {
  let found: number | null = null;
  doc.nodesBetween(from, to, (node, pos) => {
    if (found !== null || node.type.name === "bibliography") return false;
    if (node.isText) {
      const text = node.text ?? "";
      const start = Math.max(0, from - pos);
      const at = text.indexOf(rendered, start);
      if (at !== -1 && pos + at + rendered.length <= to) found = pos + at;
      return false;
    }
    return true;
  });
  return found;
}

export function restoreCitations(tr: Transform, record: CitationRecord): void {
  const { schema } = tr.doc.type;
  const citationType = schema.nodes.citation;
  const region = () => {
    const mapping = tr.mapping.slice(record.steps);
    return { from: mapping.map(record.from, -1), to: mapping.map(record.to, 1) };
  };
  if (citationType && record.citations.size > 0) {
    const { from, to } = region();
    const present = countCitations(tr.doc, from, to);
    for (const [key, occurrences] of record.citations) {
      const missing = occurrences.slice(present.get(key) ?? 0);
      for (const occurrence of missing) {
        if (occurrence.rendered.length === 0) continue;
        const now = region();
        const at = findRenderedText(tr.doc, now.from, now.to, occurrence.rendered);
        if (at === null) continue;
        tr.replaceWith(at, at + occurrence.rendered.length, citationType.create(occurrence.attrs));
      }
    }
  }

  const bibliographyType = schema.nodes.bibliography;
  if (bibliographyType && record.bibliography) {
    let stillThere = false;
    tr.doc.descendants((node) => {
      if (node.type === bibliographyType) stillThere = true;
      return !stillThere && !node.isTextblock;
    });
    if (!stillThere) {
      // The footnote list can only stand last, so the bibliography goes before it.
      const last = tr.doc.lastChild;
      const at = last && last.type.name === "footnotes" ? tr.doc.content.size - last.nodeSize : tr.doc.content.size;
      tr.insert(at, bibliographyType.create(record.bibliography));
    }
  }
}
