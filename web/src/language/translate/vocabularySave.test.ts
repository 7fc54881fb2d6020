import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../../core/api/apiError.ts";
import { learnable, saveTranslation, translatorVocabRequest, type TranslatorPair, type VocabSaveRequest } from "./vocabularySave.ts";

const spanishWriter = { native: "es", learning: "en" };
const pair = (p: Partial<TranslatorPair>): TranslatorPair => ({ sourceText: "casa", source: "es", target: "en", variant: "house", ...spanishWriter, ...p });

describe("what a translation saves for practice", () => {
  it.each<[string, Partial<TranslatorPair>, Partial<VocabSaveRequest> | null]>([
    ["a native word: its translation is the answer to type", {}, { sourceLang: "es", targetLang: "en", mode: "word", translation: "house", recallTarget: "house" }],
    ["a word of the learned language is its own answer", { sourceText: "house", source: "en", target: "es", variant: "casa" }, { sourceLang: "en", targetLang: "es", translation: "casa", recallTarget: "house" }],
    ["a native phrase", { sourceText: "muy  bonita", variant: "very pretty" }, { sourceText: "muy bonita", mode: "phrase", recallTarget: "very pretty" }],
    ["a translation equal to the text is no answer", { variant: "Casa" }, { translation: "Casa" }],
    ["a pair outside the writer's languages keeps its own direction, no answer", { sourceText: "Haus", source: "de", target: "en" }, { sourceLang: "de", targetLang: "en" }],
    ["an unknown source language is not saved", { source: "" }, null],
    ["a sentence is no card", { sourceText: "es una casa muy bonita y grande de verdad" }, null],
  ])("%s", (_case, given, expected) => {
    const request = translatorVocabRequest(pair(given));
    if (expected === null) expect(request).toBeNull();
    else expect(request).toEqual(expect.objectContaining({ origin: "translator", ...expected }));
    if (expected && !expected.recallTarget) expect(request).not.toHaveProperty("recallTarget");
  });

  it.each([
    ["casa", true],
    ["a b c d e f", true],
    ["a b c d e f g", false],
    ["line\nbreak", false],
    ["12 345", false],
    ["x".repeat(81), false],
  ])("learnable %j: %s", (text, ok) => expect(learnable(text)).toBe(ok));
});

describe("saving", () => {
  const request = translatorVocabRequest(pair({}))!;
  const refusal = (code: string) => new ApiError(code, 422, { error: { code, message: code } });

  it("sends once more without the answer when the server finds it unusable, and keeps the word for self-check", async () => {
    const save = vi.fn().mockRejectedValueOnce(refusal("RECALL_TARGET_INVALID")).mockResolvedValueOnce({ id: "v1", lookupCount: 1, recallTargetStatus: "not_requested" });
    await expect(saveTranslation(request, save)).resolves.toEqual({ kind: "added", selfCheck: true });
    expect(save).toHaveBeenCalledTimes(2);
    expect(save.mock.calls[1]![0]).not.toHaveProperty("recallTarget");
    expect(save.mock.calls[1]![0]).toMatchObject({ sourceText: "casa", translation: "house" });
  });

  it.each([
    ["a new typed card", { id: "v", lookupCount: 1, recallTargetStatus: "accepted" }, { kind: "added", selfCheck: false }],
    ["a word saved before", { id: "v", lookupCount: 3, recallTargetStatus: "already_set" }, { kind: "existing", selfCheck: false }],
    ["an answer the server could not verify", { id: "v", lookupCount: 1, recallTargetStatus: "unverified" }, { kind: "added", selfCheck: true }],
  ])("%s", async (_case, item, outcome) => {
    await expect(saveTranslation(request, vi.fn().mockResolvedValue(item))).resolves.toEqual(outcome);
  });

  it.each([
    ["NATIVE_LANGUAGE_REQUIRED", { kind: "native_required" }],
    ["QUOTA_EXCEEDED", { kind: "failed" }],
  ])("a refusal %s", async (code, outcome) => {
    const save = vi.fn().mockRejectedValue(refusal(code));
    await expect(saveTranslation(request, save)).resolves.toEqual(outcome);
    expect(save).toHaveBeenCalledTimes(1);
  });
});
