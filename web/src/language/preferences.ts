// The writer's choices for the language tools, set in Settings → General and read by
// the tools: inline translation and its gestures, inline suggestions, and the default
// paraphrase style. Stored with the other preferences under their long-standing names.
import { createPreferenceStore, pref } from "../core/preferences/preferences.ts";

export const PARAPHRASE_MODES = ["standard", "academic", "formal", "casual", "concise", "humanize"] as const;
export type ParaphraseMode = (typeof PARAPHRASE_MODES)[number];

export const REPLACE_BEHAVIORS = ["manual", "auto"] as const;

export const languagePreferences = createPreferenceStore({
  translatorInlineEnabled: pref.boolean(true),
  translatorInlineTooltipEnabled: pref.boolean(true),
  translatorTypingTranslationEnabled: pref.boolean(true),
  translatorNativeSentenceEnabled: pref.boolean(true),
  // "auto" puts a typed word's first candidate in its place at once.
  translatorReplaceBehavior: pref.oneOf(REPLACE_BEHAVIORS, "manual"),
  translatorShiftHoverEnabled: pref.boolean(true),
  translatorDoubleClickEnabled: pref.boolean(true),
  // On until the writer turns it off; the server's switch decides whether it runs at all.
  autocompleteEnabled: pref.boolean(true),
  autocompleteCiteLibrary: pref.boolean(true),
  paraphraseDefaultMode: pref.oneOf<ParaphraseMode>(PARAPHRASE_MODES, "standard"),
});
