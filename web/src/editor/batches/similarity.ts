// String similarity for anchoring drifted edits: bigram Dice as a cheap filter and
// Levenshtein distance computed with Myers' bit-parallel algorithm (32 rows of the
// dynamic-programming table per machine word), so scoring a window of m characters
// costs about m * ceil(m / 32) word operations instead of m * m cell updates.

/** Bigram counts of a string, keyed by the two UTF-16 units. */
export function bigramCounts(s: string): Map<number, number> {
  const counts = new Map<number, number>();
  for (let i = 0; i + 1 < s.length; i++) {
    const key = s.charCodeAt(i) * 65536 + s.charCodeAt(i + 1);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return counts;
}

/**
 * Dice coefficient over character bigrams (multisets). `needleCounts` may be passed in
 * when the same needle is compared with many windows.
 */
export function diceCoefficient(a: string, b: string, aCounts?: Map<number, number>): number {
  if (a === b) return 1;
  if (a.length < 2 || b.length < 2) return 0;
  const counts = aCounts ?? bigramCounts(a);
  const used = new Map<number, number>();
  let shared = 0;
  for (let i = 0; i + 1 < b.length; i++) {
    const key = b.charCodeAt(i) * 65536 + b.charCodeAt(i + 1);
    const available = counts.get(key);
    if (available === undefined) continue;
    const taken = used.get(key) ?? 0;
    if (taken < available) {
      used.set(key, taken + 1);
      shared++;
    }
  }
  return (2 * shared) / (a.length - 1 + (b.length - 1));
}

/** Per-character match masks of a pattern, one 32-bit word per block of 32 rows. */
export class PatternMasks {
  readonly length: number;
  readonly blocks: number;
  private readonly masks = new Map<number, Uint32Array>();
  private readonly none: Uint32Array;

  constructor(pattern: string) {
    this.length = pattern.length;
    this.blocks = Math.max(1, Math.ceil(pattern.length / 32));
    this.none = new Uint32Array(this.blocks);
    for (let i = 0; i < pattern.length; i++) {
      const code = pattern.charCodeAt(i);
      let mask = this.masks.get(code);
      if (!mask) {
        mask = new Uint32Array(this.blocks);
        this.masks.set(code, mask);
      }
      mask[i >>> 5]! |= 1 << (i & 31);
    }
  }

  maskOf(code: number): Uint32Array {
    return this.masks.get(code) ?? this.none;
  }
}

/**
 * Edit distance between the whole pattern and every prefix of `text[from, to)`.
 * `onColumn(j, d)` receives d = distance(pattern, text[from, from + j)) for j = 1..;
 * the return value is the distance to the whole range.
 */
export function editDistanceScan(
  pattern: PatternMasks | string,
  text: string,
  from = 0,
  to = text.length,
  onColumn?: (column: number, distance: number) => void,
): number {
  const masks = typeof pattern === "string" ? new PatternMasks(pattern) : pattern;
  const m = masks.length;
  if (m === 0) {
    if (onColumn) for (let j = 1; j <= to - from; j++) onColumn(j, j);
    return Math.max(0, to - from);
  }
  const blocks = masks.blocks;
  const pv = new Uint32Array(blocks).fill(0xffffffff);
  const mv = new Uint32Array(blocks);
  const lastBit = 1 << ((m - 1) & 31);
  const lastBlock = blocks - 1;
  let score = m;
  for (let j = from; j < to; j++) {
    const eqs = masks.maskOf(text.charCodeAt(j));
    // The top row of the table counts text characters, so each column starts with +1.
    let hin = 1;
    for (let b = 0; b < blocks; b++) {
      const pvb = pv[b]!;
      const mvb = mv[b]!;
      let eq = eqs[b]!;
      const xv = (eq | mvb) >>> 0;
      if (hin < 0) eq = (eq | 1) >>> 0;
      const xh = ((((eq & pvb) >>> 0) + pvb) >>> 0 ^ pvb | eq) >>> 0;
      let ph = (mvb | ~(xh | pvb)) >>> 0;
      let mh = (pvb & xh) >>> 0;
      const outBit = b === lastBlock ? lastBit : 0x80000000;
      const hout = ph & outBit ? 1 : mh & outBit ? -1 : 0;
      ph = (ph << 1) >>> 0;
      mh = (mh << 1) >>> 0;
      if (hin < 0) mh = (mh | 1) >>> 0;
      else if (hin > 0) ph = (ph | 1) >>> 0;
      pv[b] = (mh | ~(xv | ph)) >>> 0;
      mv[b] = (ph & xv) >>> 0;
      hin = hout;
    }
    score += hin;
    if (onColumn) onColumn(j - from + 1, score);
  }
  return score;
}

/** Levenshtein distance (insert, delete and substitute cost 1). */
export function levenshteinDistance(a: string, b: string): number {
  // The shorter string as the pattern keeps the number of blocks down.
  return a.length <= b.length ? editDistanceScan(a, b) : editDistanceScan(b, a);
}

/** 1 - distance / longer length; 1 for two empty strings. */
export function levenshteinSimilarity(a: string, b: string): number {
  const longer = Math.max(a.length, b.length);
  if (longer === 0) return 1;
  return 1 - levenshteinDistance(a, b) / longer;
}
