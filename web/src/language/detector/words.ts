// Tests on single words: is it code, does it carry a quotation mark, is it English, does
// it look like the writer's native language, and which class of evidence it is.
import { DIACRITICS, isScriptChar, scriptsOf, type Script } from "../nativeLanguage/l1Client.ts";
import { detectorLists as lists } from "./lists.ts";

const LETTER_OR_MARK = /[\p{L}\p{M}]/u;
const LETTER = /\p{L}/u;
const UPPER = /\p{Lu}/u;
const LATIN = /\p{Script=Latin}/u;

/** Strips the characters around a word that are neither letters nor combining marks. */
export function trimWord(raw: string): string {
  let start = 0;
  let end = raw.length;
  while (start < end && !LETTER_OR_MARK.test(raw[start]!)) start += 1;
  while (end > start && !LETTER_OR_MARK.test(raw[end - 1]!)) end -= 1;
  return raw.slice(start, end);
}

const CODE_CHARS = /[/_@#=<>{}()\\[\]|*^~`$%+0-9]/u;
const DOTTED = /[\p{L}\p{N}][.:][\p{L}\p{N}]/u;

/** Paths, handles, markup, numbers, "e.g." and "file.ts": never natural-language evidence. */
export function isCodeLike(raw: string): boolean {
  return CODE_CHARS.test(raw) || DOTTED.test(raw);
}

const QUOTE_CHARS = /["'«»“”„‘’()[\]{}「」『』（）]/u;
const INNER_APOSTROPHE = /(?<=\p{L})['’](?=\p{L})/gu;

export function isQuoteBearing(raw: string): boolean {
  return QUOTE_CHARS.test(raw.replace(INNER_APOSTROPHE, ""));
}

/** The script path also counts the apostrophes inside words. */
export function isQuoteBearingPlain(raw: string): boolean {
  return QUOTE_CHARS.test(raw);
}

export function startsUpperCase(word: string): boolean {
  return word !== "" && UPPER.test(word[0]!);
}

const FOLDED: Record<string, string> = { ł: "l", đ: "d", ß: "ss", ı: "i", ø: "o", œ: "oe", æ: "ae" };

/** Lower case without accents, for the loan lists written without them. */
export function foldAccents(word: string): string {
  return word
    .toLowerCase()
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .replace(/[łđßıøœæ]/gu, (char) => FOLDED[char]!);
}

const ELISIONS = ["dell'", "all'", "d'", "l'", "qu'"];

// Accent folding is the costliest step of a word test and the same words come back on
// every pause, so the variants of recent words are kept (a bounded table, emptied when full).
const variantCache = new Map<string, string[]>();
const VARIANT_CACHE_SIZE = 4096;

function loanVariants(word: string): string[] {
  const cached = variantCache.get(word);
  if (cached) return cached;
  const folded = foldAccents(word).replace(/’/gu, "'");
  const variants = [folded];
  for (const elision of ELISIONS) if (folded.startsWith(elision)) variants.push(folded.slice(elision.length));
  if (variantCache.size >= VARIANT_CACHE_SIZE) variantCache.clear();
  variantCache.set(word, variants);
  return variants;
}

function inLoanList(word: string, list: ReadonlySet<string>): boolean {
  const parts = word.includes("-") ? [word, ...word.split("-")] : [word];
  return parts.some((part) => part !== "" && loanVariants(part).some((variant) => list.has(variant)));
}

export const isAmbiguousLoan = (word: string) => inLoanList(word, lists.ambiguousLoans);
export const isKnownLoan = (word: string) => loanVariants(word).some((variant) => lists.loans.has(variant));

export function isEnglishCommon(lower: string): boolean {
  return lists.englishCommon.has(lower.replace(/’/gu, "'"));
}

/** In any of the lists of English words and borrowings. */
export function inEnglishLists(lower: string): boolean {
  return isEnglishCommon(lower) || lists.englishForeignEndings.has(lower) || isKnownLoan(lower) || isAmbiguousLoan(lower);
}

function hasSuffix(lower: string, language: string): boolean {
  const endings = lists.suffixes.get(language);
  return endings !== undefined && endings.some((ending) => lower.length > ending.length && lower.endsWith(ending));
}

const FR_IT_CORE_ELISION = /^(?:d|l|dell|all|dall|nell|sull|un|qu)['’]\p{L}{2}/u;
const FR_IT_FUNCTION_ELISION = /^(?:c|d|j|l|m|n|qu|s|t|dell|all|dall|nell|sull|un)['’]\p{L}/u;

export function isCoreWord(word: string, language: string): boolean {
  const lower = word.toLowerCase();
  if (word === lower && lists.core.get(language)?.has(lower)) return true;
  if ((language === "fr" || language === "it") && FR_IT_CORE_ELISION.test(lower)) return true;
  if ([...word].length < 5) return false;
  if (language !== "de" && word !== lower) return false;
  return !inEnglishLists(lower) && hasSuffix(lower, language);
}

export function isFunctionWord(word: string, language: string): boolean {
  const lower = word.toLowerCase();
  if (lists.functionWords.get(language)?.has(lower)) return true;
  if ((language === "fr" || language === "it") && FR_IT_FUNCTION_ELISION.test(lower)) return true;
  if (lists.englishForeignEndings.has(lower)) return false;
  return [...lower].length >= 4 && hasSuffix(lower, language);
}

export function isWeakFunctionWord(word: string, language: string): boolean {
  return lists.weakFunctionWords.get(language)?.has(word.toLowerCase()) ?? false;
}

/** A function word that is not a preposition, an article or a conjunction. */
export function isStrongFunctionWord(word: string, language: string): boolean {
  return isFunctionWord(word, language) && !isWeakFunctionWord(word, language);
}

// -- English spelling that a native word would not have

const ENGLISH_SUFFIXES = ["ed", "ing", "ly", "tion", "sion", "ness", "ment", "ful", "ous", "ship", "hood", "ity", "ance", "ence", "ism", "ist", "ize", "able", "ible", "ers", "ors"];
const ENGLISH_CLUSTERS = ["th", "wh", "sh", "ph", "gh", "ck", "oo"];

export function looksEnglish(lower: string, language: string): boolean {
  if (ENGLISH_SUFFIXES.some((suffix) => lower.length > suffix.length && lower.endsWith(suffix))) return true;
  if (language !== "pl" && language !== "cs" && (lower.endsWith("ies") || lower.endsWith("ys") || lower.endsWith("y"))) return true;
  if (ENGLISH_CLUSTERS.some((cluster) => lower.includes(cluster))) return true;
  const inside = (languages: string[]) => languages.includes(language);
  if (inside(["fr", "de"]) && /ea(?!u)/u.test(lower)) return true;
  if (inside(["it", "fr"]) && lower.includes("ee")) return true;
  if (inside(["es", "it", "pt", "fr", "de"]) && /[aoe]w/u.test(lower)) return true;
  if (inside(["es", "it", "pt", "fr"]) && /[wk]/u.test(lower)) return true;
  if (inside(["es", "it", "pt"]) && lower.includes("y")) return true;
  if (inside(["es", "it", "de"]) && lower.includes("ou")) return true;
  if (inside(["pl", "cs"]) && /oa|ai|ay|ey|oy/u.test(lower)) return true;
  return false;
}

// -- Native word shapes

const endsWithAny = (word: string, endings: readonly string[]) => endings.some((ending) => word.endsWith(ending));

/** "ar" after at least two letters, not after the English-looking stems of similar, regular, cellar… */
function spanishAr(lower: string): boolean {
  if (!lower.endsWith("ar") || lower.length < 4) return false;
  const stem = lower.slice(0, -2);
  return !endsWithAny(stem, ["mil", "ul", "nd", "ll", "mm", "ug", "emin"]);
}

const irAfterThree = (lower: string) => lower.endsWith("ir") && lower.length >= 5;

function afterStem(lower: string, ending: string, minStem: number, letters: string): boolean {
  if (!lower.endsWith(ending)) return false;
  const stem = lower.slice(0, -ending.length);
  return stem.length >= minStem && letters.includes(stem[stem.length - 1]!);
}

const WORD_SHAPES: Record<string, (lower: string) => boolean> = {
  es: (w) => endsWithAny(w, ["a", "o", "í", "as", "os", "dad", "dades", "ien"]) || spanishAr(w) || irAfterThree(w),
  pt: (w) =>
    endsWithAny(w, ["a", "o", "as", "os", "eu", "dade", "dades"]) ||
    (w.endsWith("am") && w.length >= 6 && !w.slice(0, -2).endsWith("gr")) ||
    spanishAr(w) ||
    irAfterThree(w),
  it: (w) =>
    endsWithAny(w, ["a", "o", "i", "ibile", "abile", "cile"]) ||
    afterStem(w, "are", 3, "gnrtdil") ||
    afterStem(w, "ere", 3, "cdvtngs") ||
    afterStem(w, "ire", 3, "nrtm"),
  fr: (w) =>
    endsWithAny(w, ["eux", "aux", "eau", "eaux", "ais", "ait", "aient", "ail", "ez", "oir", "oirs", "ours", "eur", "eurs", "ien", "emps", "é", "ée", "és", "ées"]) ||
    (w.endsWith("i") && w.length >= 4),
  de: (w) =>
    ["sch", "tz", "pf", "ei", "eu", "äu", "ß"].some((part) => w.includes(part)) ||
    w.slice(0, -1).includes("ie") ||
    endsWithAny(w, ["ung", "heit", "keit", "lich", "ig", "isch", "ern", "mmen", "nnen", "ssen", "hren", "hlen", "hnen", "hmen", "rnen", "llen", "ufen", "eben", "ehen", "agen", "egen", "igen", "nden", "ngen", "nken", "chten", "rten", "lten"]),
  pl: (w) =>
    ["cz", "sz", "rz", "dz", "ó"].some((part) => w.includes(part)) ||
    endsWithAny(w, ["i", "u", "ia", "io", "iu", "ię", "ą", "ę", "cy", "ych", "ym", "ami", "ach", "ów", "owa", "owe", "owy", "ła", "ło"]) ||
    afterStem(w, "ie", 0, "nczsdlr"),
  cs: (w) =>
    w.includes("ně") ||
    /ov[aáéěuy]/u.test(w) ||
    endsWithAny(w, ["i", "u", "í", "ou", "ého", "ých", "ými", "ovat", "ení", "nost", "dost", "ka", "ko"]),
  ro: (w) =>
    endsWithAny(w, ["ul", "ului", "ilor", "lor", "ele", "uri", "ea", "ește", "ează", "ii", "ia", "esc"]) ||
    (w.endsWith("at") && w.length >= 7 && !endsWithAny(w.slice(0, -2), ["cr", "st", "om", "it"])),
  tr: (w) =>
    (w.endsWith("lar") && !/[li]lar$/u.test(w)) ||
    endsWithAny(w, ["ler", "ları", "leri", "dir", "dır", "dur", "miş", "mış", "yor", "acak", "ecek", "imiz", "ımız", "nin", "nın", "dan", "tan", "ya", "ye", "yi", "yu", "sı", "si", "su"]),
};

export function hasNativeShape(lower: string, language: string): boolean {
  return WORD_SHAPES[language]?.(lower) ?? false;
}

const VI_SYLLABLE = /^[bcdđghklmnpqrstvx]{0,3}[aeiouy]{1,3}(?:ch|c|m|ng|nh|n|p|t)?$/u;

/** One Vietnamese syllable: initial consonants, one to three vowels (any tone marks), a final. */
export function isVietnameseSyllable(word: string): boolean {
  const bare = word.toLowerCase().normalize("NFD").replace(/\p{M}/gu, "").normalize("NFC");
  return bare.length >= 2 && VI_SYLLABLE.test(bare);
}

const CONSONANT = "bcdfghjklmnpqrstvwxzç";
const ENGLISH_E_ENDINGS = /(?:nce|nse|rse|lse|dge|nge|rge|ste|[bcdfghjklmnpqrstvwxz]le)s?$/u;

function twoConsonantsAndE(lower: string): boolean {
  const core = lower.endsWith("es") ? lower.slice(0, -2) : lower.endsWith("e") ? lower.slice(0, -1) : null;
  if (core === null || core.length < 2) return false;
  return CONSONANT.includes(core[core.length - 1]!) && CONSONANT.includes(core[core.length - 2]!) && !ENGLISH_E_ENDINGS.test(lower);
}

/** Could this word be the writer's native language, judged by its spelling alone? */
export function looksNative(word: string, language: string): boolean {
  const lower = word.toLowerCase();
  if (isFunctionWord(word, language) || isCoreWord(word, language)) return true;
  if (isEnglishCommon(lower) || lists.englishForeignEndings.has(lower) || isKnownLoan(lower)) return false;
  if (language === "vi") return isVietnameseSyllable(word);
  if (looksEnglish(lower, language)) return false;
  if ([...lower].length < 3) return false;
  if (language === "de" && startsUpperCase(word)) return true;
  if (["es", "pt", "it", "fr", "pl", "cs", "ro"].includes(language) && twoConsonantsAndE(lower)) return true;
  return hasNativeShape(lower, language);
}

// -- Token classes

export type TokenClass = "stop" | "neutral" | "l1Strong" | "l1Weak" | "enStrong";

export function countScriptChars(text: string, scripts: readonly Script[]): number {
  let count = 0;
  for (const char of text) if (scripts.some((script) => isScriptChar(char, script))) count += 1;
  return count;
}

function hasNonLatinLetter(word: string): boolean {
  for (const char of word) if (LETTER.test(char) && !LATIN.test(char)) return true;
  return false;
}

const SHORT_SCRIPT_LIST: readonly Script[] = ["cyrillic", "cjk"];

export function classifyToken(raw: string, language: string, foreignScripts?: readonly Script[]): TokenClass {
  if (isCodeLike(raw)) return "stop";
  const word = trimWord(raw);
  if (word === "") return "neutral";
  const scripts = foreignScripts ?? (scriptsOf(language).length > 0 ? scriptsOf(language) : SHORT_SCRIPT_LIST);
  const foreign = countScriptChars(word, scripts);
  if (foreign >= 2) return "l1Strong";
  if (foreign === 1) return "l1Weak";
  if (hasNonLatinLetter(word)) return "neutral";
  const lower = word.toLowerCase();
  if (word === "I" || /^I['’]/u.test(word) || isEnglishCommon(lower) || isKnownLoan(lower)) return "enStrong";
  if (lower.includes("-")) {
    const parts = lower.split("-");
    if (parts.some((part) => isAmbiguousLoan(part) || lists.neutralPrefixes.has(part) || isEnglishCommon(part) || isKnownLoan(part))) return "neutral";
  }
  const rule = DIACRITICS[language];
  if (!rule) return "neutral";
  if (rule.strongMarks?.test(raw)) return "l1Strong";
  if (language === "vi" && !isVietnameseSyllable(word)) return "neutral";
  const strongOrWeak: TokenClass = isAmbiguousLoan(lower) ? "l1Weak" : "l1Strong";
  if (rule.strong && rule.strong.test(lower)) return strongOrWeak;
  if (rule.weak) {
    const weak = new Set<string>();
    for (const char of lower) if (rule.weak.test(char)) weak.add(char);
    if (weak.size >= 2 && (language !== "pt" || weak.has("ç"))) return strongOrWeak;
    if (weak.size >= 1) return "l1Weak";
  }
  if (rule.finalWeak?.test(lower)) return "l1Weak";
  return "neutral";
}
