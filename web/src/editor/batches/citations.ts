// A Markdown rewrite carries citations only as their rendered text. Before applying it
// the citations and the bibliography are recorded; afterwards every citation that went
// missing and whose rendered text is still there becomes a citation node again, and a
// bibliography that disappeared is put back at the end.
import type { Attrs, Node as PMNode } from "@tiptap/pm/model";
import type { Transform } from "@tiptap/pm/transform";

interface RecordedCitation {
  attrs: Attrs;
  rendered: string;
}

export interface CitationRecord {
  citations: Map<string, RecordedCitation[]>;
  bibliography: Attrs | null;
}

function citationKey(node: PMNode): string {
  return String(node.attrs.citationId ?? "");
}

export function recordCitations(doc: PMNode): CitationRecord {
  const citations = new Map<string, RecordedCitation[]>();
  let bibliography: Attrs | null = null;
  doc.descendants((node) => {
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
  return { citations, bibliography };
}

function countCitations(doc: PMNode): Map<string, number> {
  const counts = new Map<string, number>();
  doc.descendants((node) => {
    if (node.type.name === "bibliography") return false;
    if (node.type.name === "citation") counts.set(citationKey(node), (counts.get(citationKey(node)) ?? 0) + 1);
    return true;
  });
  return counts;
}

/** First place where `rendered` lies inside one text node, outside the bibliography. */
function findRenderedText(doc: PMNode, rendered: string): number | null {
  let found: number | null = null;
  doc.descendants((node, pos) => {
    if (found !== null || node.type.name === "bibliography") return false;
    if (node.isText) {
      const at = (node.text ?? "").indexOf(rendered);
      if (at !== -1) found = pos + at;
      return false;
    }
    return true;
  });
  return found;
}

export function restoreCitations(tr: Transform, record: CitationRecord): void {
  const { schema } = tr.doc.type;
  const citationType = schema.nodes.citation;
  if (citationType && record.citations.size > 0) {
    const present = countCitations(tr.doc);
    for (const [key, occurrences] of record.citations) {
      const missing = occurrences.slice(present.get(key) ?? 0);
      for (const occurrence of missing) {
        if (occurrence.rendered.length === 0) continue;
        const at = findRenderedText(tr.doc, occurrence.rendered);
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
