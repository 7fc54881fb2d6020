// Between the editor's document and the plain text the checkers read: blocks joined
// by a blank line, citations and other text-form leaves as their text. Every text
// node (and text-form leaf) is one segment, so a range of the plain text maps back to
// document ranges piece by piece. The grammar, similarity and AI-likelihood layers
// all draw through this one map.
import type { Node as PMNode } from "@tiptap/pm/model";
import type { GrammarHighlight, SeverityHighlight } from "../../editor/schema/highlights/layers.ts";
import { blockLeafText } from "../../editor/core/plainText.ts";

export const BLOCK_SEPARATOR = "\n\n";

export interface PlainSegment {
  plainStart: number;
  plainEnd: number;
  pmFrom: number;
  pmTo: number;
  /** A text-form leaf (a citation, a line break): the whole node stands for the whole run. */
  leaf?: true;
}

export interface PlainTextMap {
  text: string;
  segments: PlainSegment[];
}

export interface DocRange {
  from: number;
  to: number;
  leaf?: true;
}

/** The text a leaf stands for: a citation its rendered reference, a line break "\n". */
export function textFormOf(leaf: PMNode): string {
  if (leaf.type.name === "citation") return typeof leaf.attrs.rendered === "string" ? leaf.attrs.rendered : "";
  return blockLeafText(leaf);
}

/** The same text as `doc.textBetween(0, size, "\n\n", textFormOf)`, with its segments. */
export function plainTextSegments(doc: PMNode): PlainTextMap {
  let text = "";
  let first = true;
  const segments: PlainSegment[] = [];
  doc.nodesBetween(0, doc.content.size, (node, pos) => {
    const nodeText = node.isText ? node.text! : node.isLeaf ? textFormOf(node) : "";
    if (node.isBlock && ((node.isLeaf && nodeText !== "") || node.isTextblock)) {
      if (first) first = false;
      else text += BLOCK_SEPARATOR;
    }
    if (nodeText !== "") {
      const segment: PlainSegment = { plainStart: text.length, plainEnd: text.length + nodeText.length, pmFrom: pos, pmTo: pos + node.nodeSize };
      if (!node.isText) segment.leaf = true;
      segments.push(segment);
      text += nodeText;
    }
  });
  return { text, segments };
}

function firstEndingAfter(segments: readonly PlainSegment[], offset: number): number {
  let lo = 0;
  let hi = segments.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (segments[mid]!.plainEnd > offset) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/**
 * The document ranges of plain [from, to): one piece per segment it crosses. A piece of
 * a leaf covers the whole leaf. The walk stops at the first gap (a block separator).
 */
export function plainRangeToDocRanges(map: PlainTextMap, from: number, to: number): DocRange[] {
  const out: DocRange[] = [];
  if (to <= from) return out;
  let cursor = from;
  for (let i = firstEndingAfter(map.segments, from); i < map.segments.length && cursor < to; i++) {
    const s = map.segments[i]!;
    if (s.plainStart > cursor) break;
    const end = Math.min(to, s.plainEnd);
    if (s.leaf) out.push({ from: s.pmFrom, to: s.pmTo, leaf: true });
    else out.push({ from: s.pmFrom + (cursor - s.plainStart), to: s.pmFrom + (end - s.plainStart) });
    cursor = end;
  }
  return out;
}

/** The document range from the first to the last piece of a plain range; null when nothing maps. */
export function plainRangeToDocRange(map: PlainTextMap, from: number, to: number): { from: number; to: number } | null {
  const pieces = plainRangeToDocRanges(map, from, to);
  if (pieces.length === 0) return null;
  return { from: pieces[0]!.from, to: pieces[pieces.length - 1]!.to };
}

export interface HighlightMatch {
  id: string;
  offset: number;
  length: number;
  severity: GrammarHighlight["severity"];
}

/** Highlight items of matches: text pieces only, so a citation is never underlined. */
export function grammarHighlightItems(map: PlainTextMap, matches: readonly HighlightMatch[], activeId: string | null): GrammarHighlight[] {
  const items: GrammarHighlight[] = [];
  for (const m of matches) {
    for (const piece of plainRangeToDocRanges(map, m.offset, m.offset + m.length)) {
      if (piece.leaf || piece.to <= piece.from) continue;
      items.push({ from: piece.from, to: piece.to, severity: m.severity, id: m.id, active: m.id === activeId });
    }
  }
  return items;
}

function itemsOfPlainRange(map: PlainTextMap, from: number, to: number, severity: SeverityHighlight["severity"]): SeverityHighlight[] {
  return plainRangeToDocRanges(map, from, to)
    .filter((p) => !p.leaf && p.to > p.from)
    .map((p) => ({ from: p.from, to: p.to, severity }));
}

/** Passages found elsewhere: marked where their text occurs exactly once in the document. */
export function similarityHighlightItems(
  map: PlainTextMap,
  passages: ReadonlyArray<{ text: string; similarity?: number | null }>,
): SeverityHighlight[] {
  const haystack = map.text.toLowerCase();
  const items: SeverityHighlight[] = [];
  for (const passage of passages) {
    const needle = passage.text.trim().toLowerCase();
    if (needle.length < 6) continue;
    const at = haystack.indexOf(needle);
    if (at < 0 || haystack.indexOf(needle, at + 1) >= 0) continue;
    const s = passage.similarity;
    const severity = typeof s !== "number" || !Number.isFinite(s) ? "medium" : s >= 85 ? "high" : s >= 60 ? "medium" : "low";
    items.push(...itemsOfPlainRange(map, at, at + needle.length, severity));
  }
  return items;
}

/** Spans (plain offsets) that read as machine-written, by probability. */
export function aiLikelihoodHighlightItems(
  map: PlainTextMap,
  spans: ReadonlyArray<{ from: number; to: number; probability: number }>,
): SeverityHighlight[] {
  return spans
    .filter((s) => s.to > s.from)
    .flatMap((s) => itemsOfPlainRange(map, s.from, s.to, s.probability >= 0.6 ? "high" : s.probability >= 0.3 ? "medium" : "low"));
}

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;

/** Length of the common prefix of a and b, never ending inside a surrogate pair. */
function commonPrefix(a: string, b: string): number {
  let p = 0;
  const max = Math.min(a.length, b.length);
  while (p < max && a.charCodeAt(p) === b.charCodeAt(p)) p++;
  if (p > 0 && isHighSurrogate(a.charCodeAt(p - 1)) && p < a.length) p--;
  return p;
}

/** Length of the common suffix after `prefix`, never starting inside a surrogate pair. */
function commonSuffix(a: string, b: string, prefix: number): number {
  let s = 0;
  const max = Math.min(a.length, b.length) - prefix;
  while (s < max && a.charCodeAt(a.length - 1 - s) === b.charCodeAt(b.length - 1 - s)) s++;
  if (s > 0 && s < a.length && isHighSurrogate(a.charCodeAt(a.length - 1 - s))) s--;
  return s;
}

export type LeafAwareFix =
  | { kind: "apply"; from: number; to: number; text: string }
  | { kind: "stale" }
  | { kind: "unsupported" };

/** Whether plain [from, to) touches a text-form leaf. */
export function touchesLeaf(map: PlainTextMap, from: number, to: number): boolean {
  for (let i = firstEndingAfter(map.segments, Math.max(0, from - 1)); i < map.segments.length; i++) {
    const s = map.segments[i]!;
    if (s.plainStart > to) break;
    if (s.leaf && s.plainStart <= to && s.plainEnd >= from) return true;
  }
  return false;
}

/**
 * A fix next to or across a text-form leaf: narrowed to the characters that really
 * change, so replacing "teh [1]" with "the [1]" edits only the word and the citation
 * node stays as it is. Anything that would have to change a leaf is unsupported.
 */
export function leafAwareFix(map: PlainTextMap, offset: number, scanned: string, replacement: string): LeafAwareFix {
  if (map.text.slice(offset, offset + scanned.length) !== scanned) return { kind: "stale" };
  const p = commonPrefix(scanned, replacement);
  const s = commonSuffix(scanned, replacement, p);
  const from = offset + p;
  const to = offset + scanned.length - s;
  const text = replacement.slice(p, replacement.length - s);
  if (from === to) {
    if (text === "") return { kind: "unsupported" };
    const inside = map.segments.find((seg) => !seg.leaf && seg.plainStart <= from && from <= seg.plainEnd);
    if (inside) return { kind: "apply", from: inside.pmFrom + (from - inside.plainStart), to: inside.pmFrom + (from - inside.plainStart), text };
    const afterLeaf = map.segments.find((seg) => seg.leaf && seg.plainEnd === from);
    return afterLeaf ? { kind: "apply", from: afterLeaf.pmTo, to: afterLeaf.pmTo, text } : { kind: "unsupported" };
  }
  const pieces = plainRangeToDocRanges(map, from, to);
  if (pieces.length === 0 || pieces.some((piece) => piece.leaf)) return { kind: "unsupported" };
  for (let i = 1; i < pieces.length; i++) if (pieces[i]!.from !== pieces[i - 1]!.to) return { kind: "unsupported" };
  // The walk stops at a gap: pieces that do not reach the end leave part of the range unmapped.
  const mappedLength = pieces.reduce((sum, piece) => sum + (piece.to - piece.from), 0);
  if (mappedLength !== to - from) return { kind: "unsupported" };
  return { kind: "apply", from: pieces[0]!.from, to: pieces[pieces.length - 1]!.to, text };
}

/** The module other checkers import to draw their layers over the same text. */
export const grammarPlainTextMap = {
  plainTextSegments,
  plainRangeToDocRanges,
  plainRangeToDocRange,
  grammarHighlightItems,
  similarityHighlightItems,
  aiLikelihoodHighlightItems,
  leafAwareFix,
  touchesLeaf,
};
