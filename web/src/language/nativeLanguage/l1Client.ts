// What the front end knows of the writer's native language (L1) and of the keyboard
// language the desktop shell reports: pure functions over language codes, so every
// tool reaches the same answer from the same profile, keyboard and browser.
import { supportedLanguages, type WritingLanguage } from "../../core/i18n/languages.ts";

/** Trimmed, lower case, first subtag ("pt-BR" -> "pt"); "" for nothing or "auto". */
export function normalizeLanguageCode(value: string | null | undefined): string {
  if (typeof value !== "string") return "";
  const text = value.trim().toLowerCase();
  if (text === "" || text === "auto") return "";
  return text.split(/[-_]/)[0]!;
}

/** The normalised code when it is a plausible language code (2-3 letters, not "und"). */
export function acceptedCode(value: string | null | undefined): string | null {
  const code = normalizeLanguageCode(value);
  return /^[a-z]{2,3}$/.test(code) && code !== "und" ? code : null;
}

export type Script = "cyrillic" | "cjk" | "hangul" | "kana" | "devanagari" | "greek" | "rtl";

const SCRIPT_RANGES: Record<Script, ReadonlyArray<readonly [number, number]>> = {
  cyrillic: [[0x0400, 0x04ff]],
  cjk: [[0x4e00, 0x9fff]],
  hangul: [[0xac00, 0xd7af]],
  kana: [[0x3040, 0x30ff]],
  devanagari: [[0x0900, 0x097f]],
  greek: [[0x0370, 0x03ff]],
  rtl: [
    [0x0590, 0x08ff],
    [0xfb1d, 0xfdff],
    [0xfe70, 0xfeff],
  ],
};

export const SHORT_SCRIPTS: readonly Script[] = ["cyrillic", "cjk"];
export const LONG_SCRIPTS: readonly Script[] = ["cyrillic", "cjk", "hangul", "kana", "devanagari"];

export function isScriptChar(char: string, script: Script): boolean {
  const point = char.codePointAt(0);
  return point !== undefined && SCRIPT_RANGES[script].some(([from, to]) => point >= from && point <= to);
}

function hasScript(text: string, script: Script): boolean {
  for (const char of text) if (isScriptChar(char, script)) return true;
  return false;
}

const LANGUAGE_SCRIPTS: Record<string, readonly Script[]> = {
  ru: ["cyrillic"],
  uk: ["cyrillic"],
  be: ["cyrillic"],
  bg: ["cyrillic"],
  sr: ["cyrillic"],
  mk: ["cyrillic"],
  kk: ["cyrillic"],
  ky: ["cyrillic"],
  tg: ["cyrillic"],
  mn: ["cyrillic"],
  zh: ["cjk"],
  ja: ["cjk", "kana"],
  ko: ["hangul"],
  hi: ["devanagari"],
  mr: ["devanagari"],
  ne: ["devanagari"],
  el: ["greek"],
  ar: ["rtl"],
  fa: ["rtl"],
  ur: ["rtl"],
  he: ["rtl"],
};

export function scriptsOf(language: string | null | undefined): readonly Script[] {
  return LANGUAGE_SCRIPTS[normalizeLanguageCode(language)] ?? [];
}

/** Letters that mark a Latin-script word as one of these languages (read against a lower-cased word). */
export interface DiacriticRule {
  strong: RegExp | null;
  weak: RegExp | null;
  /** Spanish also counts its inverted marks as strong. */
  strongMarks?: RegExp;
  /** Italian: an accented vowel as the word's last character. */
  finalWeak?: RegExp;
}

export const DIACRITICS: Readonly<Record<string, DiacriticRule>> = {
  es: { strong: /ñ/u, weak: /[áéíóú]/u, strongMarks: /[¿¡]/u },
  de: { strong: /[ßäöü]/u, weak: null },
  pl: { strong: /[ąęłśźżćń]/u, weak: /ó/u },
  tr: { strong: /[şğı]/u, weak: /[çöü]/u },
  pt: { strong: /[ãõ]/u, weak: /[áâêôçéíóúà]/u },
  ro: { strong: /[\u0103\u0219\u021b\u0163]/u, weak: /[âî]/u },
  cs: { strong: /[ěřů]/u, weak: /[ňčšžáéíóúýďť]/u },
  vi: { strong: /[ơưđĩũ\u1ea0-\u1ef9]/u, weak: /[àáâãèéêìíòóôõùúýă]/u },
  fr: { strong: /œ/u, weak: /[çèêàùûîïôâë]/u },
  it: { strong: null, weak: null, finalWeak: /[àèéìòù]$/u },
};

/** The browser's preferred languages, or its single language when the list is empty. */
export function browserLanguages(nav: Pick<Navigator, "languages" | "language"> | undefined = globalThis.navigator): string[] {
  if (!nav) return [];
  const list = nav.languages && nav.languages.length > 0 ? [...nav.languages] : [nav.language];
  return list.filter((entry): entry is string => typeof entry === "string" && entry !== "");
}

/** The first entry that is an accepted code other than "en" and that `accept` allows. */
export function firstAcceptable(
  list: readonly (string | null | undefined)[],
  accept?: (code: string) => boolean,
): string | null {
  for (const entry of list) {
    const code = acceptedCode(entry);
    if (!code || code === "en" || (accept && !accept(code))) continue;
    return code;
  }
  return null;
}

export function detectL1(keyboard: string | null, browser: readonly string[], stored: string | null): string | null {
  return firstAcceptable([keyboard]) ?? firstAcceptable(browser) ?? stored;
}

/** A profile value "other" (any case) or nothing means the writer named no native language. */
export function profileNativeLanguage(value: string | null | undefined): string | null {
  if (typeof value !== "string" || value.trim().toLowerCase() === "other") return null;
  return acceptedCode(value);
}

export function effectiveL1(profile: string | null | undefined, detected: string | null, keyboard: string | null): string | null {
  const native = profileNativeLanguage(profile);
  if (native === "en") return firstAcceptable([keyboard]);
  return native ?? detected;
}

/** The language a fragment's script gives away, with the L1 as a hint; "und" when nothing does. */
export function scriptLanguage(text: string, hint: string | null): string {
  const lower = text.toLowerCase();
  if (hasScript(lower, "cyrillic")) {
    if (/[іїєґ]/u.test(lower)) return "uk";
    if (/[ыэъё]/u.test(lower)) return "ru";
  }
  if (hasScript(lower, "kana")) return "ja";
  if (hasScript(lower, "hangul")) return "ko";
  const hintCode = normalizeLanguageCode(hint);
  if (hintCode && scriptsOf(hintCode).some((script) => hasScript(lower, script))) return hintCode;
  return "und";
}

// -- The detected L1 kept across reloads

export const DETECTED_L1_KEY = "kestro.detectedL1";

export function readStoredL1(): string | null {
  try {
    return acceptedCode(localStorage.getItem(DETECTED_L1_KEY));
  } catch {
    return null;
  }
}

export function writeStoredL1(code: string): void {
  const accepted = acceptedCode(code);
  if (!accepted) return;
  try {
    localStorage.setItem(DETECTED_L1_KEY, accepted);
  } catch {
    // A blocked storage only means detection starts over on the next load.
  }
}

// -- Keyboard hint and the request hint of the desktop shell

export const KEYBOARD_HINT_FRESH_MS = 5_000;

export interface KeyboardHint {
  language: string;
  at: number;
}

export function isFreshKeyboardHint(hint: KeyboardHint | null, now: number): boolean {
  if (!hint) return false;
  const age = now - hint.at;
  return age >= 0 && age <= KEYBOARD_HINT_FRESH_MS;
}

/**
 * The server knows two desktop surfaces; a Linux shell reports the non-Windows one
 * rather than a value the server may refuse.
 */
export type ClientHintSurface = "desktop_app_windows" | "desktop_app_macos";

export interface ClientHint {
  surface: ClientHintSurface;
  keyboard_language?: string;
  keyboard_source?: "os";
}

export function clientHint(keyboard: string | null, context: { desktop: boolean; userAgent: string }): ClientHint | null {
  if (!context.desktop) return null;
  const surface: ClientHintSurface = /windows/i.test(context.userAgent) ? "desktop_app_windows" : "desktop_app_macos";
  const language = acceptedCode(keyboard);
  return language ? { surface, keyboard_language: language, keyboard_source: "os" } : { surface };
}

/** The interface locale's name of a language; the input itself for "" or "und", the code where there is no name. */
export function languageDisplayName(code: string, locale: string): string {
  const normal = normalizeLanguageCode(code);
  if (normal === "" || normal === "und") return code;
  try {
    return new Intl.DisplayNames([locale], { type: "language" }).of(normal) ?? normal;
  } catch {
    return normal;
  }
}

// -- The native-language choices of onboarding and the prompt

export const NATIVE_OTHER = "other";

const MORE_NATIVE_LANGUAGES: readonly WritingLanguage[] = [
  { code: "ar", label: "Arabic", nativeName: "العربية", flag: "🇸🇦" },
  { code: "bn", label: "Bengali", nativeName: "বাংলা", flag: "🇧🇩" },
  { code: "nl", label: "Dutch", nativeName: "Nederlands", flag: "🇳🇱" },
  { code: "tl", label: "Filipino", nativeName: "Filipino", flag: "🇵🇭" },
  { code: "he", label: "Hebrew", nativeName: "עברית", flag: "🇮🇱" },
  { code: "hi", label: "Hindi", nativeName: "हिन्दी", flag: "🇮🇳" },
  { code: "id", label: "Indonesian", nativeName: "Bahasa Indonesia", flag: "🇮🇩" },
  { code: "ja", label: "Japanese", nativeName: "日本語", flag: "🇯🇵" },
  { code: "ko", label: "Korean", nativeName: "한국어", flag: "🇰🇷" },
  { code: "ms", label: "Malay", nativeName: "Bahasa Melayu", flag: "🇲🇾" },
  { code: "fa", label: "Persian", nativeName: "فارسی", flag: "🇮🇷" },
  { code: "pt", label: "Portuguese", nativeName: "Português", flag: "🇵🇹" },
  { code: "th", label: "Thai", nativeName: "ไทย", flag: "🇹🇭" },
  { code: "ur", label: "Urdu", nativeName: "اردو", flag: "🇵🇰" },
  { code: "vi", label: "Vietnamese", nativeName: "Tiếng Việt", flag: "🇻🇳" },
];

/** The writing languages, then fifteen more; "other" is offered after them by the screens. */
export const nativeLanguageOptions: readonly WritingLanguage[] = [...supportedLanguages, ...MORE_NATIVE_LANGUAGES];

export function isNativeLanguageOption(code: string): boolean {
  return nativeLanguageOptions.some((option) => option.code === code);
}

/** A native value the screens may save: one of the options, not "other". */
export function isValidNativeLanguage(value: string): boolean {
  return value !== NATIVE_OTHER && isNativeLanguageOption(value);
}

/** Target choices: the writing languages without the native one ("en" always stays). */
export function targetLanguageOptions(native: string): readonly WritingLanguage[] {
  return supportedLanguages.filter((language) => language.code === "en" || language.code !== native);
}

export function isSameLanguage(a: string, b: string): boolean {
  return a !== "" && a === b && a !== "en";
}

/** The first browser language among the native choices other than "en", else the first among them at all. */
export function guessNativeLanguage(browser: readonly string[]): string | null {
  const known = browser.map(normalizeLanguageCode).filter((code) => isNativeLanguageOption(code));
  return known.find((code) => code !== "en") ?? known[0] ?? null;
}
