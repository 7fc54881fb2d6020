import { afterEach, describe, expect, it } from "vitest";
import {
  backTomorrowCount,
  buildLearnRequest,
  clampDuration,
  clozeMask,
  dueBadgeText,
  endOfTomorrow,
  fillSession,
  isLearnable,
  learnToast,
  normaliseText,
  promptOf,
  type LearnInput,
} from "./rules.ts";
import type { VocabItem } from "./vocabularyClient.ts";

const card = (over: Partial<VocabItem> = {}): VocabItem => ({
  id: "v1",
  sourceText: "robust",
  sourceLang: "en",
  targetLang: "es",
  primaryTranslation: "sólido",
  srsState: "new",
  lookupCount: 1,
  firstSeenAt: "2026-01-01T00:00:00Z",
  nextReviewAt: null,
  recallTarget: "robust",
  recallTargetLang: "en",
  contextText: null,
  ...over,
});

describe("Learn requests", () => {
  const base = { native: "es", target: "en", contextText: "Los datos son sólidos.", documentId: "d1" };
  const known = (table: Record<string, string>) => (lang: string) => table[lang] ?? null;
  const cases: Array<[string, Partial<LearnInput> & { text: string }, Record<string, unknown>, boolean]> = [
    ["native equals target: into the native language, nothing to type", { text: "robust", native: "en", target: "en", textLanguage: "target", knownTranslation: known({ en: "sturdy" }) }, { sourceLang: "en", targetLang: "en" }, false],
    ["direction unknown: the native translation rides along, nothing to type", { text: "robust", textLanguage: null, knownTranslation: known({ es: "sólido" }) }, { sourceLang: "en", targetLang: "es", translation: "sólido" }, false],
    ["in the target language: the text is the answer", { text: "robust", textLanguage: "target", knownTranslation: known({ es: "sólido" }) }, { sourceLang: "en", targetLang: "es", recallTarget: "robust", translation: "sólido" }, true],
    ["in the target language, a translation equal to the text is left out", { text: "taxi", textLanguage: "target", knownTranslation: known({ es: "Taxi" }) }, { recallTarget: "taxi" }, true],
    ["in the native language with a cached English translation: that is the answer", { text: "sólido", textLanguage: "native", knownTranslation: known({ en: "  robust \n" }) }, { sourceLang: "es", targetLang: "en", translation: "robust", recallTarget: "robust" }, true],
    ["in the native language without a translation: self-check only", { text: "sólido", textLanguage: "native", knownTranslation: known({}) }, { sourceLang: "es", targetLang: "en" }, false],
    ["in the native language, a translation that only repeats the text is not usable", { text: "hotel", textLanguage: "native", knownTranslation: known({ en: "Hotel" }) }, { sourceLang: "es", targetLang: "en" }, false],
  ];
  it.each(cases)("%s", (_name, input, expected, hasTarget) => {
    const built = buildLearnRequest({ ...base, textLanguage: null, knownTranslation: () => null, ...input });
    expect(built.request).toMatchObject({ sourceText: input.text.trim(), origin: "editor_learn", mode: "word", contextText: base.contextText, documentId: "d1", ...expected });
    expect(built.hasTarget).toBe(hasTarget);
    if (!("recallTarget" in expected)) expect(built.request.recallTarget).toBeUndefined();
    if (!("translation" in expected)) expect(built.request.translation).toBeUndefined();
  });

  it("takes a phrase as a phrase and refuses what cannot be learnt", () => {
    expect(buildLearnRequest({ ...base, text: "data set", textLanguage: "target", knownTranslation: () => null }).request.mode).toBe("phrase");
    const learnable: Array<[string, boolean]> = [
      ["robust", true],
      ["  to account for  ", true],
      ["", false],
      ["1999", false],
      ["two\nlines", false],
      ["one two three four five six seven", false],
      ["x".repeat(81), false],
    ];
    for (const [text, ok] of learnable) expect([text, isLearnable(text)]).toEqual([text, ok]);
  });

  it("says what the writer can practise after saving", () => {
    const cases: Array<[Parameters<typeof learnToast>[0], boolean, ReturnType<typeof learnToast>]> = [
      [{ lookupCount: 1, recallTarget: "robust", recallTargetStatus: "accepted" }, true, { title: "learn.added", description: null, undo: true }],
      [{ lookupCount: 3, recallTarget: "robust", recallTargetStatus: "already_set" }, true, { title: "learn.added_existing", description: null, undo: false }],
      [{ lookupCount: 1, recallTarget: null, recallTargetStatus: "unverified" }, true, { title: "learn.added", description: "learn.saved_self_check", undo: true }],
      [{ lookupCount: 1, recallTarget: null, recallTargetStatus: "not_requested" }, true, { title: "learn.added", description: "learn.saved_self_check", undo: true }],
      [{ lookupCount: 1, recallTarget: null, recallTargetStatus: "not_requested" }, false, { title: "learn.added", description: "learn.added_self_only", undo: true }],
      [{ lookupCount: 2, recallTarget: "robust", recallTargetStatus: "not_requested" }, false, { title: "learn.added_existing", description: null, undo: false }],
    ];
    for (const [item, hadTarget, expected] of cases) expect(learnToast(item, hadTarget)).toEqual(expected);
  });
});

describe("normalisation", () => {
  it.each([
    ["  Robust. ", "en", "robust"],
    ["naïve", "en", "naive"],
    ["it’s “fine”!", "en", `it's "fine"`],
    ["data   set", "en", "data set"],
    ["Ñandú", "es", "ñandú"],
    ["ştiinţă", "ro", "știință"],
    ["İstanbul", "tr", "istanbul"],
    ["数据。", "zh", "数据"],
    ["答え？", "ja", "答え"],
  ])("%s (%s) → %s", (input, lang, expected) => {
    expect(normaliseText(input, lang)).toBe(expected);
  });
});

describe("cloze mask", () => {
  it.each([
    ["the data  set was large", "data set", "the _____ was large"],
    ["the metadata was large", "data", "the metadata was large"],
    ["Data come first; data last.", "data", "_____ come first; _____ last."],
    ["We wrote it in C++ and C.", "C++", "We wrote it in _____ and C."],
    ["some terms, e.g. robust, recur", "e.g.", "some terms, _____ robust, recur"],
    ["egg is not e.g.", "e.g.", "egg is not _____"],
    ["这些数据很重要", "数据", "这些_____很重要"],
    ["naïve or naïveté", "naïve", "_____ or naïveté"],
  ])("%s / %s", (context, target, expected) => {
    expect(clozeMask(context, target)).toBe(expected);
  });

  it("prompts with the translation when the answer is the word itself, else with the word; no prompt without either", () => {
    expect(promptOf(card({ contextText: "A robust test." }))).toEqual({ hint: "sólido", maskedContext: "A _____ test." });
    expect(promptOf(card({ sourceText: "sólido", sourceLang: "es", targetLang: "en", primaryTranslation: "robust", recallTargetLang: "en" }))).toEqual({ hint: "sólido", maskedContext: null });
    expect(promptOf(card({ primaryTranslation: null, contextText: "Nothing here." }))).toBeNull();
    expect(promptOf(card({ recallTarget: null }))).toBeNull();
  });
});

describe("due badge and sessions", () => {
  it.each([
    [0, null],
    [1, "1"],
    [99, "99"],
    [100, "99+"],
    [120, "99+"],
  ])("%i due → %s", (total, text) => {
    expect(dueBadgeText(total)).toBe(text);
  });

  it("fills a typed session with due saved cards, each once, up to twenty", () => {
    const typed = Array.from({ length: 15 }, (_, i) => card({ id: `t${i}` }));
    const saved = [card({ id: "t0" }), ...Array.from({ length: 10 }, (_, i) => card({ id: `s${i}`, recallTarget: null }))];
    const session = fillSession(typed, saved);
    expect(session).toHaveLength(20);
    expect(new Set(session.map((c) => c.id)).size).toBe(20);
    expect(session.slice(15).map((c) => c.id)).toEqual(["s0", "s1", "s2", "s3", "s4"]);
  });

  it("clamps durations to 0..10 minutes", () => {
    expect([clampDuration(-5), clampDuration(1234.6), clampDuration(700_000), clampDuration(NaN)]).toEqual([0, 1235, 600_000, 0]);
  });
});

describe("back tomorrow", () => {
  const tz = process.env.TZ;
  afterEach(() => {
    process.env.TZ = tz;
  });

  it("ends at the last millisecond of the next local day, across a clock change", () => {
    process.env.TZ = "Europe/Madrid";
    // Clocks go back an hour in the night of 24-25 October 2026: tomorrow has 25 hours.
    const now = new Date("2026-10-24T08:00:00Z");
    expect(endOfTomorrow(now).toISOString()).toBe("2026-10-25T22:59:59.999Z");
    const reviews = ["2026-10-24T09:00:00Z", "2026-10-25T22:59:59.999Z", "2026-10-25T23:00:00.000Z", null];
    expect(backTomorrowCount(reviews, now)).toBe(2);
    // Spring forward: tomorrow has 23 hours.
    expect(endOfTomorrow(new Date("2026-03-28T12:00:00Z")).toISOString()).toBe("2026-03-29T21:59:59.999Z");
  });
});
