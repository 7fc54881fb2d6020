// The bilingual detector's word tests as the Latin score's word lists: for English,
// common or English-looking words; for another language, the words the detector takes
// for it (its diacritics, function and core words, or its spelling). The lists are
// large and load in their own chunk the first time translation needs them; until then
// the score counts the lexicon alone.
import type * as WordTests from "../detector/words.ts";
import { latinWordListsPlugged, plugLatinWordLists, type LatinWordLists } from "./latinScore.ts";

export function wordListsFrom(words: typeof WordTests): LatinWordLists {
  return {
    recognises(raw, language, other) {
      if (words.isCodeLike(raw)) return false;
      const word = words.trimWord(raw);
      if (word === "") return false;
      const lower = word.toLowerCase();
      if (language === "en") return words.isEnglishCommon(lower) || (other !== "" && other !== "en" && words.looksEnglish(lower, other));
      const token = words.classifyToken(raw, language);
      return token === "l1Strong" || token === "l1Weak" || words.looksNative(word, language);
    },
    lists(raw, language) {
      if (words.isCodeLike(raw)) return false;
      const word = words.trimWord(raw);
      if (word === "") return false;
      if (language === "en") return words.isEnglishCommon(word.toLowerCase());
      const token = words.classifyToken(raw, language);
      return token === "l1Strong" || token === "l1Weak" || words.isFunctionWord(word, language) || words.isCoreWord(word, language);
    },
  };
}

let loading: Promise<void> | null = null;

/** Loads the word lists once and plugs them in; a failed chunk load is tried again next time. */
export function loadLatinWordLists(): Promise<void> {
  if (latinWordListsPlugged()) return Promise.resolve();
  loading ??= import("../detector/words.ts").then(
    (words) => plugLatinWordLists(wordListsFrom(words)),
    () => {
      loading = null;
    },
  );
  return loading;
}
