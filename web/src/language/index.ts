// What other areas may use of the language tools: the writer's native and keyboard
// language, and the tools' preferences.
export { useNativeLanguage } from "./nativeLanguage/useNativeLanguage.ts";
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
export { languagePreferences, PARAPHRASE_MODES, type ParaphraseMode } from "./preferences.ts";
