// String similarity for anchoring drifted edits: bigram Dice as a cheap filter and
// Levenshtein distance computed with Myers' bit-parallel algorithm (32 rows of the
// dynamic-programming table per machine word), so scoring a window of m characters
// costs about m * ceil(m / 32) word operations instead of m * m cell updates.

/**
 * Bigram multiset of a needle in an open-addressing table, so that comparing it with
 * many windows of the text costs a few nanoseconds per character.
 */
export class BigramTable {
  readonly count: number;
  private readonly keys: Int32Array;
  private readonly occupied: Uint8Array;
  private readonly counts: Int32Array;
  private readonly used: Int32Array;
  private readonly touched: Int32Array;
  private readonly mask: number;

  constructor(readonly source: string) {
    const pairs = Math.max(0, source.length - 1);
    let size = 16;
    while (size < pairs * 2) size *= 2;
    this.mask = size - 1;
    this.keys = new Int32Array(size);
    this.occupied = new Uint8Array(size);
    this.counts = new Int32Array(size);
    this.used = new Int32Array(size);
    this.touched = new Int32Array(pairs);
    for (let i = 0; i < pairs; i++) {
      const slot = this.slotOf((source.charCodeAt(i) << 16) | source.charCodeAt(i + 1), true);
      this.counts[slot]!++;
    }
    this.count = pairs;
  }

  private slotOf(key: number, insert: boolean): number {
    let slot = Math.imul(key, 0x9e3779b1) >>> 0 & this.mask;
    for (;;) {
      if (this.occupied[slot] === 0) {
        if (!insert) return -1;
        this.occupied[slot] = 1;
        this.keys[slot] = key;
        return slot;
      }
      if (this.keys[slot] === key) return slot;
      slot = (slot + 1) & this.mask;
    }
  }

  /** Dice coefficient between the table's string and text[from, to). */
  dice(text: string, from: number, to: number): number {
    const length = to - from;
    if (length === this.source.length && text.startsWith(this.source, from)) return 1;
    if (this.source.length < 2 || length < 2) return 0;
    let shared = 0;
    let touchedCount = 0;
    for (let i = from; i + 1 < to; i++) {
      const slot = this.slotOf((text.charCodeAt(i) << 16) | text.charCodeAt(i + 1), false);
      if (slot === -1) continue;
      const taken = this.used[slot]!;
      if (taken < this.counts[slot]!) {
        if (taken === 0 && touchedCount < this.touched.length) this.touched[touchedCount++] = slot;
        this.used[slot] = taken + 1;
        shared++;
      }
    }
    for (let i = 0; i < touchedCount; i++) this.used[this.touched[i]!] = 0;
    return (2 * shared) / (this.count + (length - 1));
  }
}

/** Dice coefficient over character bigrams (multisets); equal strings give 1, shorter than 2 characters 0. */
export function diceCoefficient(a: string, b: string): number {
  if (a === b) return 1;
  return new BigramTable(a).dice(b, 0, b.length);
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
