import { describe, expect, it } from "vitest";
import { analyzeReadability, gradeLevel, shortGrade, syllables } from "./readability.ts";

describe("syllables", () => {
  it.each([
    ["", 0],
    ["42", 0],
    ["cat", 1],
    ["the", 1],
    ["were", 1], // silent final e after a consonant
    ["twelve", 1],
    ["collected", 2], // final "ed" dropped
    ["schools", 1], // two vowels count once
    ["data", 2],
    ["analysed", 3],
    ["carefully", 4],
    ["beautiful", 4], // a run of three vowels counts twice: "eau" -> "ea" + "u"
    ["yearly", 2], // a leading y is not a vowel
    ["table", 2], // "le" keeps its syllable
    ["Don't!", 1],
  ])("%s has %i", (word, count) => {
    expect(syllables(word)).toBe(count);
  });
});

describe("full analysis", () => {
  it("gives zeros below five words", () => {
    const r = analyzeReadability("Dogs bark at night.");
    expect(r).toMatchObject({ words: 4, grade: 0, readingEase: 0, gunningFog: 0, sentences: 1 });
  });

  it("scores plain short sentences at grade 0 with reading ease capped at 100", () => {
    // 9 one-syllable words in 2 sentences: ASL 4.5, ASW 1.
    // grade 0.39*4.5 + 11.8 - 15.59 < 0 -> 0; ease 206.835 - 4.5675 - 84.6 > 100 -> 100; fog 0.4*4.5 = 1.8.
    const r = analyzeReadability("The cat sat on the mat. The dog ran.");
    expect(r).toMatchObject({
      words: 9,
      sentences: 2,
      grade: 0,
      readingEase: 100,
      gunningFog: 1.8,
      avgSentenceLength: 4.5,
      gradeLabel: "great",
      gradeColor: "emerald",
      hardSentences: [],
      veryHardSentences: [],
    });
  });

  it("matches a hand-computed academic paragraph", () => {
    // 11 words, 2 sentences, 21 syllables (3+2+2+1+1+1 | 1+2+1+3+4), 3 complex words.
    // grade 0.39*5.5 + 11.8*21/11 - 15.59 = 9.08; ease 206.835 - 5.5825 - 84.6*21/11 = 39.74;
    // fog 0.4*(5.5 + 300/11) = 13.11. Second sentence alone: 5 words, 11 syllables -> 12.3 (hard).
    const text = "Researchers collected data from twelve schools.\nThe results were analysed carefully.";
    const r = analyzeReadability(text);
    expect(r).toMatchObject({
      words: 11,
      sentences: 2,
      paragraphs: 2,
      grade: 9.1,
      readingEase: 39.7,
      gunningFog: 13.1,
      gradeLabel: "fair",
      gradeColor: "amber",
      characters: text.length,
      charactersNoSpaces: text.replace(/\s/g, "").length,
      readingTimeMin: 1,
      speakingTimeMin: 1,
    });
    expect(r.hardSentences).toEqual([{ text: "The results were analysed carefully.", wordCount: 5, grade: 12.3, difficulty: "hard" }]);
    expect(r.veryHardSentences).toEqual([]);
    expect(shortGrade(text)).toEqual({ grade: 9.1, avgSentenceLength: 5.5 });
  });

  it("finds one passive and one adverb in a short sentence", () => {
    const r = analyzeReadability("The results were analysed carefully.");
    expect(r.weakeners).toEqual([
      { text: "were analysed", kind: "passive", index: 12 },
      { text: "carefully", kind: "adverb", index: 26 },
    ]);
  });

  it("marks long sentences very hard and offers plain words", () => {
    const long = `${"We utilize many tools ".repeat(7).trim()}.`;
    const r = analyzeReadability(long);
    expect(r.veryHardSentences).toHaveLength(1);
    expect(r.veryHardSentences[0]!.wordCount).toBe(28);
    expect(r.simplerAlternatives[0]).toEqual({ word: "utilize", alternative: "use", index: 3 });
    expect(r.simplerAlternatives).toHaveLength(7);
  });

  it("counts a final run without end punctuation and ignores decimal points", () => {
    const r = analyzeReadability("The value rose to 3.5 today. Then it fell again");
    expect(r.sentences).toBe(2);
    expect(r.words).toBe(11); // "3.5" reads as two runs of digits
  });

  it("reads an empty text as nothing", () => {
    expect(analyzeReadability("   ")).toMatchObject({ words: 0, sentences: 0, paragraphs: 0, grade: 0 });
  });
});

describe("status-bar grade", () => {
  it("is 0 for nine words and counts only finished sentences", () => {
    expect(shortGrade("Researchers collected data from twelve schools in two cities")).toEqual({ grade: 0, avgSentenceLength: 0 });
    // Ten words without end punctuation count as one sentence.
    expect(shortGrade("Researchers collected data from twelve schools in the two cities").grade).toBeGreaterThan(0);
  });
});

describe("grade levels", () => {
  it.each([
    [6, "great", "emerald"],
    [9, "good", "emerald"],
    [12, "fair", "amber"],
    [12.1, "difficult", "rose"],
  ])("grade %d is %s", (grade, label, color) => {
    expect(gradeLevel(grade)).toEqual({ label, color });
  });
});
