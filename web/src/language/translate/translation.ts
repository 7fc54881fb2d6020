// The text functions of translation: which way a text goes between the writer's native
// and target language, the word just typed, the native sentence at the caret, the
// native runs of the document, and the sentence around a range. Pure functions of
// strings, with thin readers of the editor state below them.
import type { Node as PMNode } from "@tiptap/pm/model";
import type { EditorState } from "@tiptap/pm/state";
import { hasLexicon } from "../nativeLanguage/languageLexicon.ts";
import { latinScore, latinWordListed } from "./latinScore.ts";

export type Family = "cyrillic" | "arabic" | "hebrew" | "han" | "kana" | "greek" | "latin";

const FAMILY_OF: Readonly<Record<string, Family>> = {
  ru: "cyrillic",
  uk: "cyrillic",
  ar: "arabic",
  he: "hebrew",
  zh: "han",
  ja: "kana",
  el: "greek",
  ...Object.fromEntries(["en", "es", "fr", "de", "it", "pl", "cs", "hr", "tr", "ro"].map((l) => [l, "latin" as const])),
};

const SCRIPT_OF: Readonly<Record<Family, RegExp>> = {
  cyrillic: /[\u0400-\u04ff]/u,
  arabic: /[\u0600-\u06ff]/u,
  hebrew: /[\u0590-\u05ff]/u,
  han: /[\u4e00-\u9fff]/u,
  kana: /[\u3040-\u30ff]/u,
  greek: /[\u0370-\u03ff]/u,
  latin: /[A-Za-z\u00c0-\u00ff]/u,
};

export interface Direction {
  source: string;
  target: string;
}

/** First subtag in lower case; "" for nothing. */
export function languageCode(value: string | null | undefined): string {
  return (value ?? "").trim().toLowerCase().split(/[-_]/)[0] ?? "";
}

export function familyOf(language: string): Family | undefined {
  return FAMILY_OF[language];
}

export function distinguishable(a: string, b: string): boolean {
  if (!a || !b || a === b) return false;
  const fa = familyOf(a);
  const fb = familyOf(b);
  // A language without a family cannot be scored, so it is not known here.
  if (!fa || !fb) return false;
  if (fa !== fb) return true;
  return fa === "latin" && hasLexicon(a) && hasLexicon(b);
}

const tokensOf = (text: string) => text.split(/\s+/).filter(Boolean);

/** How many words of `text` read as `language` (against `other`). */
export function languageScore(text: string, language: string, other: string): number {
  const family = familyOf(language);
  if (!family) return 0;
  const otherFamily = familyOf(other);
  if (family === "latin" && (otherFamily === "latin" || otherFamily === undefined)) return latinScore(text, language, other);
  const script = SCRIPT_OF[family];
  let n = 0;
  for (const token of tokensOf(text)) if (script.test(token)) n++;
  return n;
}

export function directionByLexicon(text: string, native: string, target: string): Direction | null {
  if (!distinguishable(native, target)) return null;
  const s = languageScore(text, native, target);
  const t = languageScore(text, target, native);
  if (s === 0 && t === 0) return null;
  return s >= t ? { source: native, target } : { source: target, target: native };
}

export function direction(text: string, native: string, target: string): Direction | null {
  const byLexicon = directionByLexicon(text, native, target);
  if (byLexicon) return byLexicon;
  const family = familyOf(native);
  return family !== undefined && family === familyOf(target) && native !== target ? { source: target, target: native } : null;
}

export function inLanguage(word: string, language: string, other = ""): boolean {
  const family = familyOf(language);
  if (!family) return false;
  if (family === "latin") return latinScore(word, language, other) > 0;
  return SCRIPT_OF[family].test(word);
}

const WORD_CHAR = /[\p{L}\p{N}_'-]/u;

/** The word around `offset` of `text` (letters, digits, _ ' -), surrogate pairs kept whole; null when there is none. */
export function wordBoundsAt(text: string, offset: number): { start: number; end: number } | null {
  const chars = [...text];
  // Walk in code points, then turn the code point indexes back into UTF-16 offsets.
  const units: number[] = [];
  let unit = 0;
  for (const c of chars) {
    units.push(unit);
    unit += c.length;
  }
  units.push(unit);
  let index = units.findIndex((u) => u >= offset);
  if (index < 0) index = chars.length;
  if (units[index] !== offset && index > 0) index--;
  let start = index;
  let end = index;
  while (start > 0 && WORD_CHAR.test(chars[start - 1]!)) start--;
  while (end < chars.length && WORD_CHAR.test(chars[end]!)) end++;
  if (start === end) return null;
  return { start: units[start]!, end: units[end]! };
}

const JUST_TYPED = /([\p{L}\p{M}\p{N}_]+(?:['’-][\p{L}\p{M}\p{N}_]+)*)[\p{P}]*\s+$/u;

/** The last word of a text that ends in whitespace, with optional punctuation after it. */
export function lastTypedWord(textBeforeCaret: string): { word: string; start: number; end: number } | null {
  if (!/\s$/u.test(textBeforeCaret)) return null;
  const match = JUST_TYPED.exec(textBeforeCaret);
  if (!match) return null;
  const start = match.index;
  // The word must start at a word boundary, not in the middle of "x@word".
  return { word: match[1]!, start, end: start + match[1]!.length };
}

/** Where the sentence that ends at the caret begins: after the last line start or . ! ? that is not its own final run. */
export function sentenceStartBefore(textBeforeCaret: string): number {
  const body = textBeforeCaret.replace(/[.!?]+\s*$/u, "");
  let start = 0;
  for (let i = body.length - 1; i >= 0; i--) {
    const c = body[i]!;
    if (c === "." || c === "!" || c === "?" || c === "\n") {
      start = i + 1;
      break;
    }
  }
  while (start < textBeforeCaret.length && /\s/u.test(textBeforeCaret[start]!)) start++;
  return start;
}

export function nativeRatio(text: string, native: string, target: string): number {
  const words = tokensOf(text).length;
  return words === 0 ? 0 : languageScore(text, native, target) / words;
}

export const NATIVE_SENTENCE_MIN_WORDS = 2;
export const NATIVE_SENTENCE_RATIO = 0.8;
export const FOREIGN_RUN_RATIO = 0.5;

/** The native sentence that ends at the caret of a block's text, or null. */
export function nativeSentenceIn(textBeforeCaret: string, native: string, target: string): { start: number; text: string } | null {
  const start = sentenceStartBefore(textBeforeCaret);
  const text = textBeforeCaret.slice(start).replace(/\s+$/u, "");
  if (tokensOf(text).length < NATIVE_SENTENCE_MIN_WORDS) return null;
  return nativeRatio(text, native, target) >= NATIVE_SENTENCE_RATIO ? { start, text } : null;
}

/** The sentence around [start, end) of a block's text, whitespace collapsed. */
export function sentenceAround(blockText: string, start: number, end: number): string {
  let from = 0;
  for (let i = start - 1; i >= 0; i--) {
    if (/[.!?]/u.test(blockText[i]!)) {
      from = i + 1;
      break;
    }
  }
  let to = blockText.length;
  const after = blockText.slice(end).search(/[.!?]/u);
  if (after >= 0) to = end + after + 1;
  return blockText.slice(from, to).replace(/\s+/gu, " ").trim();
}

export function sentenceTrigger(text: string): "punctuation" | "idle" {
  return /[.!?]\s*$/u.test(text) ? "punctuation" : "idle";
}

// ---- Readers of the editor state ----

export interface TextRange {
  from: number;
  to: number;
}

/** A text block's text with one character per position (inline leaves as U+FFFC), so offsets map to positions. */
export function blockText(block: PMNode): string {
  return block.textBetween(0, block.content.size, undefined, "\ufffc");
}

/** The word at a document position within its text block. */
export function wordAtPos(doc: PMNode, pos: number): (TextRange & { word: string }) | null {
  const $pos = doc.resolve(Math.max(0, Math.min(pos, doc.content.size)));
  if (!$pos.parent.isTextblock) return null;
  const text = blockText($pos.parent);
  const bounds = wordBoundsAt(text, $pos.parentOffset);
  if (!bounds) return null;
  const base = $pos.start();
  return { from: base + bounds.start, to: base + bounds.end, word: text.slice(bounds.start, bounds.end) };
}

/** The word the writer has just finished typing, in the native language, or null. */
export function wordJustTyped(state: EditorState, native: string, target: string): (TextRange & { word: string }) | null {
  const { selection } = state;
  if (!selection.empty || !selection.$head.parent.isTextblock) return null;
  const $head = selection.$head;
  const before = blockText($head.parent).slice(0, $head.parentOffset);
  const typed = lastTypedWord(before);
  if (!typed || [...typed.word].length < 3 || !inLanguage(typed.word, native, target)) return null;
  const base = $head.start();
  return { from: base + typed.start, to: base + typed.end, word: typed.word };
}

/** The native sentence ending at the caret, or null. */
export function nativeSentenceAtCaret(state: EditorState, native: string, target: string): (TextRange & { text: string }) | null {
  const { selection } = state;
  if (!selection.empty || !selection.$head.parent.isTextblock) return null;
  const $head = selection.$head;
  const before = blockText($head.parent).slice(0, $head.parentOffset);
  const found = nativeSentenceIn(before, native, target);
  if (!found) return null;
  const from = $head.start() + found.start;
  return { from, to: from + found.text.length, text: found.text };
}

/** The sentence around a range, for the context of a request. */
export function sentenceContextOf(doc: PMNode, range: TextRange): string {
  const $from = doc.resolve(Math.max(0, Math.min(range.from, doc.content.size)));
  if (!$from.parent.isTextblock) return "";
  const base = $from.start();
  const text = blockText($from.parent);
  const end = Math.min(text.length, Math.max(0, range.to - base));
  return sentenceAround(text, range.from - base, end);
}

// A text node is immutable and shared between editor states while it is unchanged, so
// its ratio is kept with it: typing in a 50,000-word document rescans one node.
const ratioCache = new WeakMap<PMNode, { key: string; ratio: number }>();

/**
 * The native share of one text node. A node of a single word (a heading, a table cell, an
 * italic word inside a sentence) has no neighbours to confirm a guess from its spelling:
 * "Intro", "video" or "logo" look Spanish by shape alone, and a click on such a mark opens
 * the translator over the writer's English. Such a word counts only when it is listed.
 */
function runRatio(text: string, native: string, target: string): number {
  const tokens = tokensOf(text);
  const latinPair = familyOf(native) === "latin" && (familyOf(target) === "latin" || familyOf(target) === undefined);
  if (tokens.length === 1 && latinPair) return latinWordListed(tokens[0]!, native) ? 1 : 0;
  return nativeRatio(text, native, target);
}

function cachedRatio(node: PMNode, native: string, target: string): number {
  const key = `${native}>${target}`;
  const hit = ratioCache.get(node);
  if (hit && hit.key === key) return hit.ratio;
  const ratio = runRatio(node.text ?? "", native, target);
  ratioCache.set(node, { key, ratio });
  return ratio;
}

function runsInside(node: PMNode, base: number, native: string, target: string, caret: number | null, into: TextRange[]): void {
  node.descendants((child, rel) => {
    if (!child.isText) return true;
    const pos = base + rel;
    const raw = child.text ?? "";
    const end = pos + raw.length;
    let text = raw.replace(/\s+$/u, "");
    let ratio: number;
    if (caret === end && !/[\s.,!?;:]$/u.test(raw)) {
      // The word under the caret is still being typed: leave it out.
      text = text.replace(/[^\s]+$/u, "").replace(/\s+$/u, "");
      ratio = runRatio(text, native, target);
    } else {
      ratio = cachedRatio(child, native, target);
    }
    if (text.trim().length < 2 || ratio < FOREIGN_RUN_RATIO) return false;
    into.push({ from: pos, to: pos + text.length });
    return false;
  });
}

// The runs of each top-level block, relative to the block: a keystroke changes one
// block, and the others answer from here without walking their text again.
const blockRunsCache = new WeakMap<PMNode, { key: string; runs: readonly TextRange[] }>();

/** Every text node of the document that reads mostly as the native language. */
export function foreignRuns(doc: PMNode, native: string, target: string, caret: number | null): TextRange[] {
  const runs: TextRange[] = [];
  const key = `${native}>${target}`;
  doc.forEach((block, offset) => {
    const start = offset + 1;
    const holdsCaret = caret !== null && caret >= offset && caret <= offset + block.nodeSize;
    if (holdsCaret) {
      runsInside(block, start, native, target, caret, runs);
      return;
    }
    let hit = blockRunsCache.get(block);
    if (!hit || hit.key !== key) {
      const relative: TextRange[] = [];
      runsInside(block, 0, native, target, null, relative);
      hit = { key, runs: relative };
      blockRunsCache.set(block, hit);
    }
    for (const r of hit.runs) runs.push({ from: r.from + start, to: r.to + start });
  });
  return runs;
}
