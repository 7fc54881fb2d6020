// What other areas may use of the language tools: the writer's native and keyboard
// language, the tools' preferences, the plain-text map the checkers draw through,
// the grammar results and the document's scorecard.

export { useNativeLanguage } from "./nativeLanguage/useNativeLanguage.ts";
export { treatAsMyLanguage } from "./nativeLanguage/treatAsMyLanguage.ts";
export { useNativeLanguagePrefill } from "./nativeLanguage/useNativeLanguagePrefill.ts";
export {
  NATIVE_OTHER,
  browserLanguages,
  guessNativeLanguage,
  isNativeLanguageOption,
  isSameLanguage,
  isValidNativeLanguage,
  nativeLanguageOptions,
  profileNativeLanguage,
  targetLanguageOptions,
} from "./nativeLanguage/l1Client.ts";
export { languagePreferences, PARAPHRASE_MODES, REPLACE_BEHAVIORS, type ParaphraseMode } from "./preferences.ts";
export { grammarPlainTextMap, type PlainTextMap, type PlainSegment } from "./grammar/grammarPlainTextMap.ts";
export { grammarScanStore } from "./grammar/grammarScanStore.ts";
export { useDocumentScorecard, type Scorecard } from "./grammar/scorecard.ts";
export { cachedTranslate } from "./translate/index.ts";
