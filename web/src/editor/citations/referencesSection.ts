// The document's own references section: a heading that reads "References",
// "Bibliography" or "Works Cited" starts it, and it runs until the next heading of the
// same or a higher level. Citation-shaped text there is a reference, not a citation.
import type { Node as PMNode } from "@tiptap/pm/model";

const SECTION_TITLES = new Set(["references", "bibliography", "works cited"]);

/** Headings that count as a reference heading when deciding whether to offer a bibliography. */
export const REFERENCE_HEADINGS = new Set([
  ...SECTION_TITLES,
  "reference list",
  "список литературы",
  "литература",
  "referencias",
  "参考文献",
]);

export interface Range {
  from: number;
  to: number;
}

/** The [from, to) ranges of every references section among the top-level blocks. */
export function referencesSections(doc: PMNode): Range[] {
  const ranges: Range[] = [];
  let open: { from: number; level: number } | null = null;
  doc.forEach((block, offset) => {
    if (block.type.name !== "heading") return;
    const level = Number(block.attrs.level ?? 1);
    if (open && level <= open.level) {
      ranges.push({ from: open.from, to: offset });
      open = null;
    }
    if (!open && SECTION_TITLES.has(block.textContent.trim().toLowerCase())) open = { from: offset, level };
  });
  if (open) ranges.push({ from: (open as { from: number }).from, to: doc.content.size });
  return ranges;
}

export const insideRanges = (ranges: readonly Range[], pos: number) => ranges.some((r) => pos >= r.from && pos < r.to);

/** Whether any heading reads as a reference heading (in one of the languages writers use). */
export function hasReferenceHeading(doc: PMNode): boolean {
  let found = false;
  doc.descendants((node) => {
    if (found) return false;
    if (node.type.name === "heading" && REFERENCE_HEADINGS.has(node.textContent.trim().toLowerCase())) found = true;
    return !node.isTextblock;
  });
  return found;
}
