// Anchoring proposed edits in the current document: each edit's Markdown offsets are
// checked against the projection, re-found by their hint or search text when the
// document drifted, and finally mapped to editor positions.
import type { Node as PMNode } from "@tiptap/pm/model";
import { diceCoefficient } from "./similarity.ts";
import { findExact, findNeedle, FuzzyBudget, SearchText, type TextMatch } from "./findNeedle.ts";
import { type MarkdownProjection, projectionOffsetToPos } from "./markdownProjection.ts";
import { ENTIRE_DOCUMENT, type CowriterEdit, type SearchReplaceBlock } from "./types.ts";

export interface AnchoredSpan {
  from: number;
  to: number;
  stale: boolean;
  /** Placed by searching rather than by the item's own offsets. */
  recoveredViaAnchor: boolean;
  /** The span stands for the whole (blank) document: accepting it replaces the document. */
  wholeDocument?: boolean;
}

/** A span in projection offsets before it is mapped to editor positions. */
interface OffsetSpan {
  start: number;
  end: number;
  stale: boolean;
  recovered: boolean;
  /** A Markdown-offset insertion: at or past the end of the text it goes to the document end. */
  markdownInsert?: boolean;
  wholeDocument?: boolean;
  /** Goes right after the document's last text. */
  atTextEnd?: boolean;
}

const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const WHOLE_DOCUMENT_FALLBACK_DICE = 0.6;

/** Everything anchoring needs about the document at the moment a batch arrives; built once per batch. */
export class AnchorContext {
  readonly search: SearchText;
  readonly budget: FuzzyBudget;
  private trimmedLength: number | null = null;

  constructor(
    readonly doc: PMNode,
    readonly projection: MarkdownProjection,
    budget?: FuzzyBudget,
  ) {
    this.search = new SearchText(projection.text);
    this.budget = budget ?? new FuzzyBudget();
  }

  get text(): string {
    return this.projection.text;
  }

  /** Length of the projection without trailing whitespace. */
  get textEnd(): number {
    this.trimmedLength ??= this.text.trimEnd().length;
    return this.trimmedLength;
  }

  readonly canMap = (start: number, end: number): boolean =>
    projectionOffsetToPos(this.projection, start, "start") !== null &&
    projectionOffsetToPos(this.projection, end, "end") !== null;

  find(needle: string): TextMatch | null {
    return findNeedle(this.search, needle, this.canMap, this.budget);
  }
}

/** End of the document's content, inside its last block when that is a text block. */
export function documentEndPosition(doc: PMNode): number {
  const last = doc.lastChild;
  return last && last.isTextblock ? doc.content.size - 1 : doc.content.size;
}

/** Start of the first text block's content, or 0. */
function documentStartPosition(doc: PMNode): number {
  let found = -1;
  doc.descendants((node, pos) => {
    if (found !== -1) return false;
    if (node.isTextblock) {
      found = pos + 1;
      return false;
    }
    return true;
  });
  return found === -1 ? 0 : found;
}

function normaliseLineEnds(text: string): string {
  return text.replace(/\r\n?/g, "\n");
}

function isBlank(text: string): boolean {
  return text.trim().length === 0;
}

function fromMatch(match: TextMatch, recovered: boolean): OffsetSpan {
  return { start: match.start, end: match.end, stale: match.ambiguous, recovered };
}

function anchorSearchBlockOffsets(ctx: AnchorContext, block: SearchReplaceBlock): OffsetSpan {
  const { text } = ctx;
  const search = normaliseLineEnds(block.searchContent ?? "");
  if (!LETTER_OR_DIGIT.test(text) && isBlank(ctx.doc.textContent) && !isBlank(block.replaceContent ?? "")) {
    return { start: 0, end: text.length, stale: false, recovered: true, wholeDocument: true };
  }
  if (search.trim() === ENTIRE_DOCUMENT) {
    return { start: 0, end: text.length, stale: false, recovered: true };
  }
  if (search.length === 0) {
    return { start: text.length, end: text.length, stale: false, recovered: false, atTextEnd: true };
  }
  const exact = findExact(text, search);
  if (exact) return fromMatch(exact, false);
  const drifted = ctx.find(search);
  if (drifted) return fromMatch(drifted, true);
  if (search.length * 2 >= text.length && diceCoefficient(search, text) >= WHOLE_DOCUMENT_FALLBACK_DICE) {
    return { start: 0, end: text.length, stale: false, recovered: true };
  }
  return { start: 0, end: 0, stale: true, recovered: false };
}

function isOffset(value: unknown, max: number): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= max;
}

function anchorEditOffsets(ctx: AnchorContext, edit: CowriterEdit): OffsetSpan {
  const { text } = ctx;
  const markdown = edit.offsetBasis === "markdown";
  const hint = edit.anchorHint ?? "";

  if (edit.kind === "insert") {
    const at = edit.at;
    const atValid = isOffset(at, text.length);
    if (atValid && (hint.length === 0 || text.slice(at - hint.length, at) === hint)) {
      return { start: at, end: at, stale: false, recovered: false, markdownInsert: markdown };
    }
    const fallback = atValid ? at : 0;
    if (hint.length === 0) return { start: fallback, end: fallback, stale: true, recovered: false };
    const match = markdown ? findExact(text, hint) : ctx.find(hint);
    if (!match || match.ambiguous) return { start: fallback, end: fallback, stale: true, recovered: false };
    return { start: match.end, end: match.end, stale: false, recovered: true, markdownInsert: markdown };
  }

  const { from, to } = edit;
  const spanValid = isOffset(from, text.length) && isOffset(to, text.length) && from <= to;
  if (spanValid) {
    const spanText = text.slice(from, to);
    if (spanText.startsWith(hint.length > 0 ? hint : spanText.slice(0, 20))) {
      return { start: from, end: to, stale: false, recovered: false };
    }
  }
  const match = hint.length > 0 ? ctx.find(hint) : null;
  if (!match) {
    return spanValid ? { start: from, end: to, stale: true, recovered: false } : { start: 0, end: 0, stale: true, recovered: false };
  }
  // The hint marks where the span starts; a span longer than its hint keeps its own
  // length, so accepting it does not leave the rest of the old text behind.
  const length = spanValid ? to - from : 0;
  const end = Math.min(text.length, Math.max(match.end, match.start + length));
  return { start: match.start, end, stale: match.ambiguous, recovered: true };
}

function toEditorSpan(ctx: AnchorContext, span: OffsetSpan): AnchoredSpan {
  const { doc, projection } = ctx;
  if (span.wholeDocument) {
    const hasText = projection.segments.length > 0;
    return {
      from: hasText ? projection.segments[0]!.pmFrom : documentStartPosition(doc),
      to: hasText ? projection.segments[projection.segments.length - 1]!.pmTo : documentEndPosition(doc),
      stale: span.stale,
      recoveredViaAnchor: span.recovered,
      wholeDocument: true,
    };
  }
  if (span.atTextEnd) {
    const last = projection.segments[projection.segments.length - 1];
    const end = last ? last.pmTo : documentEndPosition(doc);
    return { from: end, to: end, stale: span.stale, recoveredViaAnchor: span.recovered };
  }
  if (span.markdownInsert && span.start >= ctx.textEnd) {
    const end = documentEndPosition(doc);
    return { from: end, to: end, stale: span.stale, recoveredViaAnchor: span.recovered };
  }
  const from = projectionOffsetToPos(projection, span.start, "start");
  const end = span.end === span.start ? from : projectionOffsetToPos(projection, span.end, "end");
  if (from === null || end === null) return { from: 0, to: 0, stale: true, recoveredViaAnchor: span.recovered };
  return { from, to: Math.max(from, end), stale: span.stale, recoveredViaAnchor: span.recovered };
}

/** Anchors a search-and-replace block in the current document. */
export function anchorSearchBlock(ctx: AnchorContext, block: SearchReplaceBlock): AnchoredSpan {
  return toEditorSpan(ctx, anchorSearchBlockOffsets(ctx, block));
}

/** Anchors a positioned edit in the current document. */
export function anchorEdit(ctx: AnchorContext, edit: CowriterEdit): AnchoredSpan {
  return toEditorSpan(ctx, anchorEditOffsets(ctx, edit));
}
