// The rules of paraphrase and synonyms that do not need the screen: which modes a plan
// offers, how many variants a request asks for, how much quota a run needs, the mode
// label a model sometimes leaves in front of a variant, the word a synonym lookup is
// about, and the proposed edit that puts a result in place of its source.
import type { EditorState } from "@tiptap/pm/state";
import type { Node as PMNode } from "@tiptap/pm/model";
import { effectiveTier, type AiTier } from "../../billing/index.ts";
import { markdownSegments, posToProjectionOffset } from "../../editor/proposedEdits/markdownProjection.ts";
import type { EditBatch } from "../../editor/proposedEdits/types.ts";

/** In menu order. */
export const MODES = ["humanize", "standard", "academic", "formal", "casual", "concise", "expand"] as const;
export type Mode = (typeof MODES)[number];

export const REGISTERS = ["academic", "formal", "neutral", "casual"] as const;
export type Register = (typeof REGISTERS)[number];

const FREE_MODES: ReadonlySet<Mode> = new Set(["standard", "formal", "casual", "concise", "expand"]);

/** The free plan rewrites in five modes; every paid plan in all seven. A pass is the server's to judge. */
export function modeAllowed(plan: unknown, mode: Mode): boolean {
  return plan === "free" || plan === undefined || plan === null ? FREE_MODES.has(mode) : true;
}

export function isMode(value: unknown): value is Mode {
  return typeof value === "string" && (MODES as readonly string[]).includes(value);
}

const VARIANTS_BY_TIER: Record<AiTier, number> = { fluent: 1, smart: 2, native: 3 };

/** Variants one request asks for: by the writer's effective tier, and one for "humanize". */
export function variantsCount(plan: unknown, tierBoost: unknown, mode: Mode): number {
  return mode === "humanize" ? 1 : VARIANTS_BY_TIER[effectiveTier(plan, tierBoost)];
}

/** The quota a run must have left: its words, at least one and at most 25 (a long passage is judged by the server). */
export function quotaAmount(text: string): number {
  const words = text.trim() === "" ? 0 : text.trim().split(/\s+/u).length;
  return Math.min(Math.max(1, words), 25);
}

const LABEL = /^\(\s*(standard|improve|formal|casual|academic|concise|expand|humanize|creative|plagiarism_safe)\s*\)\s*/i;

/** A variant without the "(formal) " label some answers start with. */
export function cleanVariant(text: string): string {
  return text.replace(LABEL, "");
}

// ---- the synonym target ---------------------------------------------------------

export interface SynonymTarget {
  word: string;
  from: number;
  to: number;
  context: string;
}

const WORD_CHAR = /[\p{L}\p{N}'’-]/u;
const EDGE = /^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu;

/** The text of a block with one character per position, so offsets map back to the document. */
function blockString(block: PMNode): string {
  return block.textBetween(0, block.content.size, "", "\ufffc");
}

/** The word (letters, digits, apostrophes, hyphens) around an offset of a block's text. */
function wordAround(text: string, offset: number): { start: number; end: number } | null {
  let start = offset;
  let end = offset;
  while (start > 0 && WORD_CHAR.test(text[start - 1]!)) start--;
  while (end < text.length && WORD_CHAR.test(text[end]!)) end++;
  return end > start ? { start, end } : null;
}

/** The sentence around [start, end) of a block's text: from after the last ". ", "! " or "? " before it to the first end mark. */
export function sentenceAround(text: string, start: number, end: number): string {
  let from = 0;
  const before = text.slice(0, start);
  for (const mark of [". ", "! ", "? "]) {
    const at = before.lastIndexOf(mark);
    if (at >= 0) from = Math.max(from, at + mark.length);
  }
  const after = /[.!?](?=\s|$)/u.exec(text.slice(end));
  const to = after ? end + after.index + 1 : text.length;
  return text.slice(from, to).trim().slice(0, 600);
}

/**
 * The word a synonym lookup is about: a one-word selection inside one block (widened to
 * the whole word when the selection is part of it), or the word at the caret; stripped
 * of punctuation at both ends; 2 to 60 characters.
 */
export function synonymTarget(state: EditorState): SynonymTarget | null {
  const { from, to, empty, $from, $to } = state.selection;
  if (!$from.parent.isTextblock || $from.parent !== $to.parent) return null;
  const block = $from.parent;
  const base = $from.start();
  const text = blockString(block);
  let start: number;
  let end: number;
  if (!empty) {
    const selected = text.slice(from - base, to - base);
    if (selected.trim() === "" || /\s/u.test(selected.trim())) return null;
    const around = wordAround(text, from - base);
    if (around && around.start <= from - base && around.end >= to - base) ({ start, end } = around);
    else {
      // The selection itself, less the blanks it was picked up with.
      start = from - base + (selected.length - selected.trimStart().length);
      end = to - base - (selected.length - selected.trimEnd().length);
    }
  } else {
    const around = wordAround(text, from - base);
    if (!around) return null;
    ({ start, end } = around);
  }
  const raw = text.slice(start, end);
  const lead = raw.length - raw.replace(/^[^\p{L}\p{N}]+/u, "").length;
  const trail = raw.length - raw.replace(/[^\p{L}\p{N}]+$/u, "").length;
  const word = raw.replace(EDGE, "");
  if (word.length < 2 || word.length > 60 || word.includes("\ufffc")) return null;
  start += lead;
  end -= trail;
  return { word, from: base + start, to: base + end, context: sentenceAround(text, start, end) };
}

/** A text without the punctuation and symbols at its ends. */
export function stripEdges(text: string): string {
  return text.trim().replace(/^[\p{P}\p{S}]+|[\p{P}\p{S}]+$/gu, "");
}

// ---- the proposed edit ----------------------------------------------------------

function randomId(): string {
  return (globalThis.crypto?.randomUUID?.() ?? `${Date.now().toString(16)}${Math.random().toString(16).slice(2)}`).replace(/-/g, "");
}

/**
 * The batch that replaces [from, to) with the text, for the writer to accept; null when
 * the range is empty or lies beyond the document. `label` is the mode, or the register of
 * a synonym.
 */
export function paraphraseBatch(doc: PMNode, range: { from: number; to: number }, text: string, label: string | null, documentId: string | null): EditBatch | null {
  if (range.from >= range.to || range.from < 0 || range.to > doc.content.size) return null;
  const projection = markdownSegments(doc);
  const from = posToProjectionOffset(projection, range.from);
  const to = posToProjectionOffset(projection, range.to);
  if (to <= from || to > projection.text.length) return null;
  const batchId = `paraphrase_${randomId()}`;
  return {
    batchId,
    documentRevision: 0,
    source: "paraphrase",
    summary: label ? `Paraphrase (${label})` : "Paraphrase",
    ...(documentId ? { documentId } : {}),
    edits: [
      {
        id: `${batchId}_0`,
        kind: "replace",
        offsetBasis: "markdown",
        from,
        to,
        text,
        reason: label ? `paraphrase: ${label}` : "paraphrase",
        anchorHint: projection.text.slice(from, to).slice(0, 20),
      },
    ],
  };
}
