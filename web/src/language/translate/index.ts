// What the other language tools (paraphrase, synonyms, vocabulary) use of translation:
// the shared translate client and its limits, the glossary, the direction rule and the
// text functions, and the hand-over to the translate panel.
export {
  useTranslation,
  cachedTranslate,
  sharedTranslate,
  translateCaps,
  requestTypeOf,
  type TranslateRequest,
  type TranslateResult,
  type TranslateVariant,
  type RequestType,
} from "./translateClient.ts";
export { useGlossary, useGlossaryChange, fetchGlossary, saveGlossaryEntry, deleteGlossaryEntry, type GlossaryEntry, type GlossaryDraft } from "./glossary.ts";
export {
  direction,
  directionByLexicon,
  distinguishable,
  inLanguage,
  languageScore,
  sentenceContextOf,
  wordAtPos,
  type Direction,
} from "./translation.ts";
export { plugLatinWordLists, type LatinWordLists } from "./latinScore.ts";
export { requestTranslateRun, translateStore, translationLanguages } from "./translateStore.ts";
