// What other areas may use of the language tools: the writer's native and keyboard
// language, the plain-text map the checkers draw through, the grammar results, the
// document's scorecard and the inspector's Readability tab.
import { lazy } from "react";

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
export { grammarPlainTextMap, type PlainTextMap, type PlainSegment } from "./grammar/grammarPlainTextMap.ts";
export { grammarScanStore } from "./grammar/grammarScanStore.ts";
export { useDocumentScorecard, type Scorecard } from "./grammar/scorecard.ts";

/** The inspector's Readability tab; loads when first shown. */
export const ReadabilityTab = lazy(() => import("./readability/ReadabilityTab.tsx"));
