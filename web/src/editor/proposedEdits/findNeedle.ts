// Finding a needle (a search block, an anchor hint) in the Markdown projection while
// tolerating drift: exact, then whitespace-insensitive, then fuzzy.
//
// The fuzzy step must never freeze the page, whatever the assistant sends: needles
// longer than FUZZY_MAX_NEEDLE are not matched fuzzily at all, every window is scored
// with the bit-parallel edit distance, and all fuzzy work of one batch draws on a shared
// budget; a search that would exceed it gives up and the item shows as stale.
import { BigramTable, editDistanceScan, PatternMasks } from "./similarity.ts";

export interface TextMatch {
  start: number;
  end: number;
  ambiguous: boolean;
}

export const WHITESPACE_MAX_NEEDLE = 4000;
export const FUZZY_MAX_NEEDLE = 4000;
export const REFINE_MAX_NEEDLE = 2000;
const FUZZY_THRESHOLD = 0.8;
const FUZZY_TIE_MARGIN = 0.02;
const SEED_MIN_LENGTH = 8;

/**
 * Fuzzy work is counted in units of roughly a nanosecond on a mid-range laptop: a
 * candidate window costs CANDIDATE_COST, comparing bigrams DICE_COST per character and
 * the edit-distance scan SCAN_COST per character and 32-row word. One batch may spend
 * DEFAULT_FUZZY_BUDGET (about 200 ms) on fuzzy matching in all.
 */
export const CANDIDATE_COST = 60;
export const DICE_COST = 20;
export const SCAN_COST = 10;
export const DEFAULT_FUZZY_BUDGET = 200_000_000;

export class FuzzyBudget {
  constructor(private remaining = DEFAULT_FUZZY_BUDGET) {}
  /** Takes `units` from the budget; false (and nothing taken) when they are not left. */
  take(units: number): boolean {
    if (units > this.remaining) {
      this.remaining = 0;
      return false;
    }
    this.remaining -= units;
    return true;
  }
  get exhausted(): boolean {
    return this.remaining <= 0;
  }
}

/** Whitespace as JavaScript's \s sees it. */
function isWhitespace(code: number): boolean {
  return (
    (code >= 9 && code <= 13) ||
    code === 32 ||
    code === 160 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

/** Text with every whitespace run collapsed to one space, and where each character came from. */
interface CollapsedText {
  text: string;
  origin: Int32Array;
}

function collapseWhitespace(text: string): CollapsedText {
  const out: string[] = [];
  const origin = new Int32Array(text.length);
  let n = 0;
  let runStart = 0;
  for (let i = 0; i < text.length; ) {
    if (isWhitespace(text.charCodeAt(i))) {
      origin[n++] = i;
      while (i < text.length && isWhitespace(text.charCodeAt(i))) i++;
      out.push(" ");
      continue;
    }
    runStart = i;
    while (i < text.length && !isWhitespace(text.charCodeAt(i))) origin[n++] = i++;
    out.push(text.slice(runStart, i));
  }
  return { text: out.join(""), origin: origin.subarray(0, n) };
}

/** The text being searched, with lazily computed helpers shared by every search in a batch. */
export class SearchText {
  private collapsed: CollapsedText | null = null;
  private lineStartList: number[] | null = null;

  constructor(readonly text: string) {}

  get collapsedText(): CollapsedText {
    this.collapsed ??= collapseWhitespace(this.text);
    return this.collapsed;
  }

  get lineStarts(): number[] {
    if (!this.lineStartList) {
      const starts = [0];
      for (let i = this.text.indexOf("\n"); i !== -1; i = this.text.indexOf("\n", i + 1)) {
        if (i + 1 < this.text.length) starts.push(i + 1);
      }
      this.lineStartList = starts;
    }
    return this.lineStartList;
  }
}

/** Step 1: the first occurrence; ambiguous when another (even overlapping) one follows. */
export function findExact(text: string, needle: string): TextMatch | null {
  if (needle.length === 0) return null;
  const start = text.indexOf(needle);
  if (start === -1) return null;
  return { start, end: start + needle.length, ambiguous: text.indexOf(needle, start + 1) !== -1 };
}

/**
 * Step 2: every whitespace run of the needle matches any whitespace run of the text.
 * Done on whitespace-collapsed copies with plain string search, so it stays linear.
 */
export function findWhitespaceInsensitive(search: SearchText, needle: string): TextMatch | null {
  const trimmed = needle.trim();
  if (trimmed.length < 2 || trimmed.length > WHITESPACE_MAX_NEEDLE) return null;
  const pattern = collapseWhitespace(trimmed).text;
  const { text, origin } = search.collapsedText;
  const at = text.indexOf(pattern);
  if (at === -1) return null;
  const last = at + pattern.length - 1;
  return {
    start: origin[at]!,
    end: origin[last]! + 1,
    ambiguous: text.indexOf(pattern, at + 1) !== -1,
  };
}

interface ScoredWindow {
  start: number;
  similarity: number;
}

/**
 * Candidate window starts: seeded by exact occurrences of the needle's longer lines,
 * else every line start. Null when collecting them would exceed the budget.
 */
function candidateStarts(search: SearchText, needle: string, budget: FuzzyBudget): number[] | null {
  const seeds: { line: string; offset: number }[] = [];
  let offset = 0;
  for (const raw of needle.split("\n")) {
    const line = raw.trim();
    if (line.length >= SEED_MIN_LENGTH) seeds.push({ line, offset: offset + raw.indexOf(line) });
    offset += raw.length + 1;
  }
  if (seeds.length === 0) seeds.push({ line: needle, offset: 0 });

  const starts = new Set<number>();
  const { text } = search;
  for (const seed of seeds) {
    for (let at = text.indexOf(seed.line); at !== -1; at = text.indexOf(seed.line, at + 1)) {
      if (!budget.take(CANDIDATE_COST)) return null;
      starts.add(Math.max(0, at - seed.offset));
    }
  }
  if (starts.size === 0) {
    if (!budget.take(CANDIDATE_COST * search.lineStarts.length)) return null;
    for (const start of search.lineStarts) starts.add(start);
    starts.add(0);
  }
  return [...starts].sort((a, b) => a - b);
}

/**
 * Step 3: windows of the needle's length whose bigram Dice reaches 0.8, scored by
 * Levenshtein similarity; null when nothing is close enough or the budget ran out.
 * `canMap(start, end)` says whether a window maps to editor positions.
 */
export function findFuzzy(
  search: SearchText,
  needle: string,
  canMap: (start: number, end: number) => boolean,
  budget: FuzzyBudget,
): TextMatch | null {
  const m = needle.length;
  if (m < 2 || m > FUZZY_MAX_NEEDLE) return null;
  const { text } = search;
  const starts = candidateStarts(search, needle, budget);
  if (!starts) return null;
  const bigrams = new BigramTable(needle);
  let masks: PatternMasks | null = null;
  const kept: ScoredWindow[] = [];
  for (const start of starts) {
    const end = Math.min(text.length, start + m);
    if (!canMap(start, start + m)) continue;
    if (!budget.take(DICE_COST * (end - start))) return null;
    if (bigrams.dice(text, start, end) < FUZZY_THRESHOLD) continue;
    masks ??= new PatternMasks(needle);
    if (!budget.take(SCAN_COST * (end - start) * masks.blocks)) return null;
    const distance = editDistanceScan(masks, text, start, end);
    kept.push({ start, similarity: 1 - distance / Math.max(m, end - start) });
  }
  if (kept.length === 0) return null;

  let best = kept[0]!;
  for (const candidate of kept) if (candidate.similarity > best.similarity) best = candidate;
  const ambiguous = kept.some(
    (c) => Math.abs(c.start - best.start) > m / 2 && c.similarity >= best.similarity - FUZZY_TIE_MARGIN,
  );
  const refined = refineWindow(text, needle, best.start, budget);
  return { ...refined, ambiguous };
}

function isLetterOrDigit(ch: string | undefined): boolean {
  return ch !== undefined && /[\p{L}\p{N}]/u.test(ch);
}

interface BestEnd {
  column: number;
  distance: number;
}

/**
 * Chooses the best end column of `pattern` scanned over `text[from, to)`: lowest
 * distance, then an end at a line break (or the end of the range), then at a word
 * boundary, then closest to the pattern length. `charAfter(column)` is the character
 * that follows a candidate end in reading direction.
 */
function bestEnd(
  masks: PatternMasks,
  text: string,
  from: number,
  to: number,
  minColumn: number,
  charAfter: (column: number) => string | undefined,
  needleEndsInWord: boolean,
): { best: BestEnd | null; distanceAt: Map<number, number> } {
  const distanceAt = new Map<number, number>();
  let best: BestEnd | null = null;
  let bestKey: [number, number, number, number] | null = null;
  const span = to - from;
  editDistanceScan(masks, text, from, to, (column, distance) => {
    distanceAt.set(column, distance);
    if (column < minColumn) return;
    const after = charAfter(column);
    const lineEnd = column === span || after === "\n" ? 0 : 1;
    const boundary = !needleEndsInWord || !isLetterOrDigit(after) ? 0 : 1;
    const key: [number, number, number, number] = [distance, lineEnd, boundary, Math.abs(column - masks.length)];
    if (!bestKey || lessThan(key, bestKey)) {
      bestKey = key;
      best = { column, distance };
    }
  });
  return { best, distanceAt };
}

function lessThan(a: readonly number[], b: readonly number[]): boolean {
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return a[i]! < b[i]!;
  return false;
}

function reverse(s: string): string {
  let out = "";
  for (let i = s.length - 1; i >= 0; i--) out += s[i];
  return out;
}

/** Step 4: moves a fuzzy window's end, then its start, to where the needle fits best. */
export function refineWindow(text: string, needle: string, start: number, budget: FuzzyBudget): { start: number; end: number } {
  const m = needle.length;
  const unrefined = { start, end: Math.min(text.length, start + m) };
  if (m > REFINE_MAX_NEEDLE || text.startsWith(needle, start)) return { start, end: Math.max(start + 1, unrefined.end) };
  const slack = Math.min(32, Math.max(8, Math.ceil(m * 0.15)));
  const masks = new PatternMasks(needle);
  const needleEndsInWord = isLetterOrDigit(needle[m - 1]);
  const needleStartsInWord = isLetterOrDigit(needle[0]);

  const windowEnd = Math.min(text.length, start + m + slack);
  if (!budget.take(SCAN_COST * (windowEnd - start + slack) * masks.blocks * 2)) return unrefined;
  const forward = bestEnd(
    masks,
    text,
    start,
    windowEnd,
    Math.max(1, m - slack),
    (column) => text[start + column],
    needleEndsInWord,
  );
  const end = forward.best ? start + forward.best.column : unrefined.end;

  // The start: the reversed needle against the reversed text, from `end` back to start - slack.
  const backFrom = Math.max(0, start - slack);
  const reversedText = reverse(text.slice(backFrom, end));
  const reversedMasks = new PatternMasks(reverse(needle));
  const backward = bestEnd(
    reversedMasks,
    reversedText,
    0,
    reversedText.length,
    Math.max(1, m - slack),
    (column) => text[end - column - 1],
    needleStartsInWord,
  );
  let newStart = start;
  const originalDistance = backward.distanceAt.get(end - start);
  if (backward.best) {
    const candidate = end - backward.best.column;
    if (
      candidate >= start - slack &&
      candidate < end &&
      (originalDistance === undefined || backward.best.distance < originalDistance)
    ) {
      newStart = candidate;
    }
  }
  return { start: newStart, end: Math.max(newStart + 1, end) };
}

/**
 * Steps 1-3 in turn (the "find" of an anchor hint and of a search block). `budget`
 * limits the fuzzy step; pass `exactOnly` to stop after the exact step.
 */
export function findNeedle(
  search: SearchText,
  needle: string,
  canMap: (start: number, end: number) => boolean,
  budget: FuzzyBudget,
): TextMatch | null {
  return (
    findExact(search.text, needle) ??
    findWhitespaceInsensitive(search, needle) ??
    findFuzzy(search, needle, canMap, budget)
  );
}
