// Plain text that reads exactly as one of the document's citations becomes that
// citation's node: on load, after accepted edits and on request. An APA 7 citation also
// claims the same text with a page (", p. 14)") and takes the page as its locator.
import type { Node as PMNode } from "@tiptap/pm/model";
import type { Transaction } from "@tiptap/pm/state";
import { locatorFromRendered } from "../schema/citationValues.ts";
import { insideRanges, referencesSections } from "./referencesSection.ts";

/** What turns text into a citation: a citation record's id, style and in-text forms. */
export interface CitationMarker {
  citationId: string;
  format: string;
  rendered: string | null;
  narrative: string | null;
}

interface Pattern {
  text: string;
  marker: CitationMarker;
  form: "parenthetical" | "narrative";
}

export interface CitationMatch {
  from: number;
  to: number;
  marker: CitationMarker;
  form: "parenthetical" | "narrative";
  rendered: string;
}

// "(Lee & Park, 2020)" or "(Lee, 2020b)": an author-year parenthesis that may take a page.
const APA_YEAR_SHAPE = /^\(.*, \d{4}[a-z]?\)$/;
const PAGE_TAIL = /^(?:p\. [0-9]+|pp\. [0-9]+(?:[–-][0-9]+)?)\)/;

function documentText(doc: PMNode, visit: (text: string, pos: number) => void): void {
  doc.descendants((node, pos) => {
    if (node.isText) visit(node.text ?? "", pos);
    return true;
  });
}

function patternsFor(doc: PMNode, markers: readonly CitationMarker[]): Pattern[] {
  const patterns = new Map<string, Pattern>();
  const add = (p: Pattern) => {
    if (p.text !== "" && !patterns.has(p.text)) patterns.set(p.text, p);
  };
  for (const marker of markers) {
    if (marker.rendered) add({ text: marker.rendered, marker, form: "parenthetical" });
    if (marker.rendered && marker.format === "APA7" && APA_YEAR_SHAPE.test(marker.rendered)) {
      const stem = `${marker.rendered.slice(0, -1)}, `;
      documentText(doc, (text) => {
        for (let at = text.indexOf(stem); at !== -1; at = text.indexOf(stem, at + 1)) {
          const tail = PAGE_TAIL.exec(text.slice(at + stem.length));
          if (tail) add({ text: stem + tail[0], marker, form: "parenthetical" });
        }
      });
    }
    if (marker.narrative) add({ text: marker.narrative, marker, form: "narrative" });
  }
  return [...patterns.values()].sort((a, b) => b.text.length - a.text.length);
}

/** Every match in the document's text outside its references section, in document order. */
export function findCitationMatches(doc: PMNode, markers: readonly CitationMarker[]): CitationMatch[] {
  const patterns = patternsFor(doc, markers);
  if (patterns.length === 0) return [];
  const sections = referencesSections(doc);
  const matches: CitationMatch[] = [];
  documentText(doc, (text, pos) => {
    if (insideRanges(sections, pos)) return;
    const taken: Array<[number, number]> = [];
    const inNode: CitationMatch[] = [];
    for (const p of patterns) {
      for (let at = text.indexOf(p.text); at !== -1; at = text.indexOf(p.text, at + 1)) {
        const end = at + p.text.length;
        if (taken.some(([a, b]) => at < b && end > a)) continue;
        taken.push([at, end]);
        inNode.push({ from: pos + at, to: pos + end, marker: p.marker, form: p.form, rendered: p.text });
      }
    }
    matches.push(...inNode.sort((a, b) => a.from - b.from));
  });
  return matches;
}

/** Replaces every match with a citation node, last first; the number converted. */
export function materializeInto(tr: Transaction, markers: readonly CitationMarker[]): number {
  const type = tr.doc.type.schema.nodes.citation;
  if (!type) return 0;
  const matches = findCitationMatches(tr.doc, markers);
  let converted = 0;
  for (const m of matches.reverse()) {
    const $from = tr.doc.resolve(m.from);
    const parent = $from.parent;
    const code = tr.doc.type.schema.marks.code;
    if (parent.type.spec.code || (code && tr.doc.rangeHasMark(m.from, m.to, code))) continue;
    const index = $from.index();
    if (!parent.canReplaceWith(index, index + 1, type)) continue;
    const node = type.create({
      citationId: m.marker.citationId,
      format: m.marker.format,
      rendered: m.rendered,
      form: m.form,
      pageLocator: m.marker.format === "APA7" ? locatorFromRendered(m.rendered) : null,
    });
    tr.replaceWith(m.from, m.to, node);
    converted += 1;
  }
  return converted;
}
