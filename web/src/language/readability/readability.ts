// English readability of plain text: the Flesch-Kincaid grade, reading ease, Gunning
// fog, the sentences that are hard to read, weak phrasing and formal words with a
// plainer alternative. Pure functions; the status bar, the inspector and the
// scorecard each call them on the editor's text after typing pauses.

export type GradeLevel = "great" | "good" | "fair" | "difficult";
export type GradeColor = "emerald" | "amber" | "rose";

export interface HardSentence {
  text: string;
  wordCount: number;
  grade: number;
  difficulty: "very_hard" | "hard";
}

export interface Weakener {
  text: string;
  kind: "passive" | "adverb";
  index: number;
}

export interface SimplerAlternative {
  word: string;
  alternative: string;
  index: number;
}

export interface Readability {
  grade: number;
  /** The level the grade falls in; the interface shows its catalogue text. */
  gradeLabel: GradeLevel;
  gradeColor: GradeColor;
  readingEase: number;
  gunningFog: number;
  avgSentenceLength: number;
  words: number;
  characters: number;
  charactersNoSpaces: number;
  sentences: number;
  paragraphs: number;
  readingTimeMin: number;
  speakingTimeMin: number;
  veryHardSentences: HardSentence[];
  hardSentences: HardSentence[];
  weakeners: Weakener[];
  simplerAlternatives: SimplerAlternative[];
}

export interface ShortGrade {
  grade: number;
  avgSentenceLength: number;
}

const oneDecimal = (n: number) => Math.round(n * 10) / 10;

export function syllables(word: string): number {
  let w = word.toLowerCase().replace(/[^a-z]/g, "");
  if (w.length === 0) return 0;
  if (w.length <= 3) return 1;
  w = w.replace(/(?:[^laeiouy]es|ed|[^laeiouy]e)$/, "").replace(/^y/, "");
  return Math.max(1, w.match(/[aeiouy]{1,2}/g)?.length ?? 0);
}

const WORD = /[A-Za-z0-9]+(?:'[A-Za-z]+)?/g;

interface Token {
  text: string;
  index: number;
}

function tokens(text: string): Token[] {
  return [...text.matchAll(WORD)].map((m) => ({ text: m[0], index: m.index }));
}

/**
 * Sentences end in one or more of . ! ? followed by whitespace or the end of the text
 * ("3.5" and "e.g.," do not end one). The final run without end punctuation counts
 * only when `withTrailing`.
 */
function sentenceTexts(text: string, withTrailing: boolean): string[] {
  const out: string[] = [];
  let start = 0;
  for (const m of text.matchAll(/[.!?]+(?=\s|$)/g)) {
    const end = m.index + m[0].length;
    const run = text.slice(start, end).trim();
    if (run !== "") out.push(run);
    start = end;
  }
  if (withTrailing) {
    const rest = text.slice(start).trim();
    if (rest !== "") out.push(rest);
  }
  return out;
}

/** The Flesch-Kincaid grade of counts, one decimal, never below 0. */
function fkGrade(words: number, sentences: number, syllableCount: number): number {
  return Math.max(0, oneDecimal(0.39 * (words / sentences) + 11.8 * (syllableCount / words) - 15.59));
}

export function gradeLevel(grade: number): { label: GradeLevel; color: GradeColor } {
  if (grade <= 6) return { label: "great", color: "emerald" };
  if (grade <= 9) return { label: "good", color: "emerald" };
  if (grade <= 12) return { label: "fair", color: "amber" };
  return { label: "difficult", color: "rose" };
}

const PASSIVE =
  /\b(?:is|are|was|were|been|being|be)\s+(?:[A-Za-z]+(?:ed|en)|built|done|made|seen|found|given|known|taken|written|held|paid|sent|kept|met|run|set|drawn|cut)\b/gi;

const WEAK_ADVERBS = new Set(
  "really very extremely basically actually totally completely quite somewhat fairly literally absolutely definitely virtually mostly generally obviously essentially arguably incidentally honestly frankly personally".split(
    " ",
  ),
);

const SIMPLER: Readonly<Record<string, string>> = {
  utilize: "use",
  utilizes: "uses",
  utilized: "used",
  utilizing: "using",
  utilization: "use",
  commence: "start",
  commences: "starts",
  commenced: "started",
  commencing: "starting",
  commencement: "start",
  terminate: "end",
  terminates: "ends",
  terminated: "ended",
  terminating: "ending",
  demonstrate: "show",
  demonstrates: "shows",
  demonstrated: "showed",
  demonstrating: "showing",
  subsequently: "later / then",
  facilitate: "help / ease",
  facilitates: "helps / eases",
  facilitated: "helped",
  facilitating: "helping",
  implement: "set up / carry out",
  implemented: "set up",
  implementing: "setting up",
  implementation: "setup / execution",
  inquire: "ask",
  inquires: "asks",
  inquired: "asked",
  inquiring: "asking",
  numerous: "many",
  sufficient: "enough",
  fundamental: "basic",
  indicate: "show",
  indicates: "shows",
  indicated: "showed",
  indicating: "showing",
  obtain: "get",
  obtains: "gets",
  obtained: "got",
  obtaining: "getting",
  necessitate: "require / need",
  necessitates: "requires",
  necessitated: "required",
  disseminate: "spread / share",
  dissemination: "spread",
  predominantly: "mostly / mainly",
  endeavor: "try / effort",
  endeavors: "tries",
  endeavored: "tried",
  substantiate: "prove",
  substantiates: "proves",
  substantiated: "proven",
  ascertain: "find out / check",
  elucidate: "explain / clarify",
  elucidates: "explains",
  elucidated: "explained",
  ameliorate: "improve",
  ameliorates: "improves",
  ameliorated: "improved",
};

function isWeakAdverb(word: string): boolean {
  const w = word.toLowerCase();
  return WEAK_ADVERBS.has(w) || (w.endsWith("ly") && /^[a-z]+$/.test(w) && w.length > 5);
}

/**
 * The counts of one piece of text (a block of the document) that add up across pieces,
 * so a pause in a long document re-reads only the blocks that changed.
 */
export interface ReadabilityPart {
  length: number;
  words: number;
  syllables: number;
  complex: number;
  /** Sentences with the final run without end punctuation, and without it. */
  sentences: number;
  finishedSentences: number;
  charactersNoSpaces: number;
  paragraphs: number;
  veryHardSentences: HardSentence[];
  hardSentences: HardSentence[];
  weakeners: Weakener[];
  simplerAlternatives: SimplerAlternative[];
}

export function readabilityPart(text: string): ReadabilityPart {
  const words = tokens(text);
  const sentences = words.length === 0 ? [] : sentenceTexts(text, true);
  const syllableCounts = words.map((w) => syllables(w.text));

  const veryHardSentences: HardSentence[] = [];
  const hardSentences: HardSentence[] = [];
  for (const sentence of sentences) {
    const ws = tokens(sentence);
    if (ws.length < 3) continue;
    const g = fkGrade(
      ws.length,
      1,
      ws.reduce((sum, w) => sum + syllables(w.text), 0),
    );
    if (ws.length >= 25 || g >= 14) veryHardSentences.push({ text: sentence, wordCount: ws.length, grade: g, difficulty: "very_hard" });
    else if (ws.length >= 15 || g >= 10) hardSentences.push({ text: sentence, wordCount: ws.length, grade: g, difficulty: "hard" });
  }

  const weakeners: Weakener[] = [...text.matchAll(PASSIVE)].map((m) => ({ text: m[0], kind: "passive" as const, index: m.index }));
  for (const w of words) if (isWeakAdverb(w.text)) weakeners.push({ text: w.text, kind: "adverb", index: w.index });
  weakeners.sort((a, b) => a.index - b.index);

  const simplerAlternatives: SimplerAlternative[] = [];
  for (const w of words) {
    const alternative = SIMPLER[w.text.toLowerCase()];
    if (alternative) simplerAlternatives.push({ word: w.text, alternative, index: w.index });
  }

  return {
    length: text.length,
    words: words.length,
    syllables: syllableCounts.reduce((a, b) => a + b, 0),
    complex: syllableCounts.filter((n) => n >= 3).length,
    sentences: sentences.length,
    finishedSentences: words.length === 0 ? 0 : sentenceTexts(text, false).length,
    charactersNoSpaces: text.replace(/\s/g, "").length,
    paragraphs: text.split("\n").filter((line) => line.trim() !== "").length,
    veryHardSentences,
    hardSentences,
    weakeners,
    simplerAlternatives,
  };
}

/** The analysis of pieces joined by `separator` (offsets count in the joined text). */
export function combineReadability(parts: readonly ReadabilityPart[], separator = "\n\n"): Readability {
  let words = 0;
  let syllableTotal = 0;
  let complex = 0;
  let sentenceRuns = 0;
  let charactersNoSpaces = 0;
  let paragraphs = 0;
  let characters = 0;
  const veryHardSentences: HardSentence[] = [];
  const hardSentences: HardSentence[] = [];
  const weakeners: Weakener[] = [];
  const simplerAlternatives: SimplerAlternative[] = [];
  parts.forEach((part, i) => {
    const at = characters + (i > 0 ? separator.length : 0);
    characters = at + part.length;
    words += part.words;
    syllableTotal += part.syllables;
    complex += part.complex;
    sentenceRuns += part.sentences;
    charactersNoSpaces += part.charactersNoSpaces;
    paragraphs += part.paragraphs;
    veryHardSentences.push(...part.veryHardSentences);
    hardSentences.push(...part.hardSentences);
    for (const w of part.weakeners) weakeners.push({ ...w, index: w.index + at });
    for (const a of part.simplerAlternatives) simplerAlternatives.push({ ...a, index: a.index + at });
  });
  const sentenceCount = words === 0 ? 0 : Math.max(1, sentenceRuns);

  let grade = 0;
  let readingEase = 0;
  let gunningFog = 0;
  if (words >= 5) {
    const asl = words / sentenceCount;
    const asw = syllableTotal / words;
    grade = Math.max(0, oneDecimal(0.39 * asl + 11.8 * asw - 15.59));
    readingEase = Math.min(100, Math.max(0, oneDecimal(206.835 - 1.015 * asl - 84.6 * asw)));
    gunningFog = Math.max(0, oneDecimal(0.4 * (asl + (100 * complex) / words)));
  }
  const level = gradeLevel(grade);
  return {
    grade,
    gradeLabel: level.label,
    gradeColor: level.color,
    readingEase,
    gunningFog,
    avgSentenceLength: sentenceCount === 0 ? 0 : oneDecimal(words / sentenceCount),
    words,
    characters,
    charactersNoSpaces,
    sentences: sentenceCount,
    paragraphs: words === 0 ? 0 : Math.max(1, paragraphs),
    readingTimeMin: Math.max(1, Math.ceil(words / 200)),
    speakingTimeMin: Math.max(1, Math.ceil(words / 130)),
    veryHardSentences,
    hardSentences,
    weakeners,
    simplerAlternatives,
  };
}

/** The status bar's grade from pieces: 0 until the text has ten words. */
export function combineShortGrade(parts: readonly ReadabilityPart[]): ShortGrade {
  let words = 0;
  let syllableTotal = 0;
  let finished = 0;
  for (const part of parts) {
    words += part.words;
    syllableTotal += part.syllables;
    finished += part.finishedSentences;
  }
  if (words < 10) return { grade: 0, avgSentenceLength: 0 };
  const sentences = Math.max(1, finished);
  return { grade: fkGrade(words, sentences, syllableTotal), avgSentenceLength: oneDecimal(words / sentences) };
}

export function analyzeReadability(input: string): Readability {
  return combineReadability([readabilityPart(input.trim())]);
}

/** The status bar's grade: 0 until the text has ten words; only finished sentences count. */
export function shortGrade(input: string): ShortGrade {
  return combineShortGrade([readabilityPart(input.trim())]);
}
