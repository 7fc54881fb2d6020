// How many words of a Latin-script text read as one Latin-script language rather than
// another. The small greeting-and-function-word lexicon alone misses most content
// words ("casa" scores nothing as Spanish), so the score also counts the words that a
// bilingual word-list module recognises: for English, common or English-looking
// words; for another language, the words its lists take for that language. The lists
// plug in here; until they do, only the lexicon counts.
import { lexiconScore } from "../nativeLanguage/languageLexicon.ts";

export interface LatinWordLists {
  /** Whether `word` reads as `language` in a text that mixes it with `other` ("" when unknown). */
  recognises(word: string, language: string, other: string): boolean;
  /** Whether `word` is one of `language`'s own listed words or carries its letters: never a guess from its shape. */
  lists(word: string, language: string): boolean;
}

let plugged: LatinWordLists | null = null;

/** Installs (or, with null, removes) the word lists the Latin score consults. */
export function plugLatinWordLists(lists: LatinWordLists | null): void {
  plugged = lists;
}

export function latinWordListsPlugged(): boolean {
  return plugged !== null;
}

/** The score of `text` as `language`: the larger of the lexicon's count and the recognised words, at most the word count. */
export function latinScore(text: string, language: string, other: string): number {
  const tokens = text.split(/\s+/).filter(Boolean);
  if (tokens.length === 0) return 0;
  const lexical = lexiconScore(text, language);
  const lists = plugged;
  if (!lists) return lexical;
  let recognised = 0;
  for (const token of tokens) {
    if (lists.recognises(token, language, other) || lexiconScore(token, language) > 0) recognised++;
  }
  return Math.min(tokens.length, Math.max(lexical, recognised));
}

/** Whether `word` is a listed word of `language` (the lexicon's or the plugged lists'), not a guess from its spelling. */
export function latinWordListed(word: string, language: string): boolean {
  return lexiconScore(word, language) > 0 || (plugged?.lists(word, language) ?? false);
}
