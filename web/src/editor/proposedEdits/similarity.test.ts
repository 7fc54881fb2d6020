import { describe, expect, it } from "vitest";
import { diceCoefficient, editDistanceScan, levenshteinDistance, levenshteinSimilarity } from "./similarity.ts";

/** Plain dynamic programming: the last row of the table (distance to every prefix of b). */
function referenceRow(a: string, b: string): number[] {
  let previous = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i++) {
    const current = [i];
    for (let j = 1; j <= b.length; j++) {
      current[j] = Math.min(previous[j]! + 1, current[j - 1]! + 1, previous[j - 1]! + (a[i - 1] === b[j - 1] ? 0 : 1));
    }
    previous = current;
  }
  return previous;
}

function seededRandom(seed: number): () => number {
  let state = seed;
  return () => (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
}

describe("bit-parallel edit distance", () => {
  it("agrees with plain dynamic programming across word boundaries and on every prefix", () => {
    const random = seededRandom(7);
    const word = (length: number, alphabet: string) =>
      Array.from({ length }, () => alphabet[Math.floor(random() * alphabet.length)]).join("");
    for (let round = 0; round < 400; round++) {
      // Lengths up to 140 cover one to five 32-row words; small alphabets force many ties.
      const alphabet = "abcdé€".slice(0, 1 + Math.floor(random() * 6));
      const a = word(Math.floor(random() * 140), alphabet);
      const b = word(Math.floor(random() * 140), alphabet);
      const row = referenceRow(a, b);
      expect(levenshteinDistance(a, b)).toBe(row[b.length]);
      const columns: number[] = [];
      editDistanceScan(a, b, 0, b.length, (_column, distance) => columns.push(distance));
      expect(columns).toEqual(row.slice(1));
    }
  });

  it.each([
    ["", "", 1],
    ["kitten", "sitting", 1 - 3 / 7],
    ["abc", "", 0],
  ])("similarity of %j and %j", (a, b, expected) => {
    expect(levenshteinSimilarity(a, b)).toBeCloseTo(expected, 10);
  });
});

describe("bigram Dice", () => {
  it.each([
    ["same", "same", 1],
    ["a", "a", 1],
    ["a", "ab", 0],
    ["night", "nacht", 0.25],
    // Multisets: "aaaa" has three "aa", "aa" one; shared is one.
    ["aaaa", "aa", (2 * 1) / 4],
  ])("%j vs %j", (a, b, expected) => {
    expect(diceCoefficient(a, b)).toBeCloseTo(expected, 10);
  });
});
