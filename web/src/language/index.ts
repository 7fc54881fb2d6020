// What other areas may use of the language tools.
export { languagePreferences, PARAPHRASE_MODES, type ParaphraseMode } from "./preferences.ts";
