// Interface languages (the catalogue the interface is shown in) and writing
// languages (what the language tools read and write). The two lists differ: the
// interface speaks five languages, the tools handle fourteen.

export const interfaceLanguages = ["en", "es", "ru", "uk", "zh"] as const;
export type InterfaceLanguage = (typeof interfaceLanguages)[number];
export const defaultInterfaceLanguage: InterfaceLanguage = "en";

/** Own names of the interface languages, for language choosers. */
export const interfaceLanguageNames: Record<InterfaceLanguage, string> = {
  en: "English",
  es: "Español",
  ru: "Русский",
  uk: "Українська",
  zh: "中文",
};

function primarySubtag(tag: string): string {
  return tag.trim().split(/[-_]/)[0]!.toLowerCase();
}

export function isInterfaceLanguage(value: unknown): value is InterfaceLanguage {
  return typeof value === "string" && (interfaceLanguages as readonly string[]).includes(value);
}

/** "ru-RU", " RU_ru " -> "ru"; anything unsupported or empty -> "en". */
export function normalizeInterfaceLanguage(tag: string | null | undefined): InterfaceLanguage {
  if (typeof tag !== "string") return defaultInterfaceLanguage;
  const primary = primarySubtag(tag);
  return isInterfaceLanguage(primary) ? primary : defaultInterfaceLanguage;
}

/**
 * The interface language a new visitor starts with: the first preferred browser
 * language we support; an English entry settles it as English at once.
 */
export function browserInterfaceLanguage(preferred: readonly string[] | undefined): InterfaceLanguage {
  for (const entry of preferred ?? []) {
    const primary = primarySubtag(entry);
    if (primary === "en") return "en";
    if (isInterfaceLanguage(primary)) return primary;
  }
  return defaultInterfaceLanguage;
}

export function navigatorLanguages(): string[] {
  if (typeof navigator === "undefined") return [];
  if (navigator.languages && navigator.languages.length > 0) return [...navigator.languages];
  return navigator.language ? [navigator.language] : [];
}

export interface WritingLanguage {
  code: string;
  label: string;
  nativeName: string;
  flag: string;
}

export const supportedLanguages: readonly WritingLanguage[] = [
  { code: "en", label: "English", nativeName: "English", flag: "🇬🇧" },
  { code: "es", label: "Spanish", nativeName: "Español", flag: "🇪🇸" },
  { code: "ru", label: "Russian", nativeName: "Русский", flag: "🇷🇺" },
  { code: "uk", label: "Ukrainian", nativeName: "Українська", flag: "🇺🇦" },
  { code: "de", label: "German", nativeName: "Deutsch", flag: "🇩🇪" },
  { code: "fr", label: "French", nativeName: "Français", flag: "🇫🇷" },
  { code: "pl", label: "Polish", nativeName: "Polski", flag: "🇵🇱" },
  { code: "cs", label: "Czech", nativeName: "Čeština", flag: "🇨🇿" },
  { code: "hr", label: "Croatian", nativeName: "Hrvatski", flag: "🇭🇷" },
  { code: "tr", label: "Turkish", nativeName: "Türkçe", flag: "🇹🇷" },
  { code: "it", label: "Italian", nativeName: "Italiano", flag: "🇮🇹" },
  { code: "el", label: "Greek", nativeName: "Ελληνικά", flag: "🇬🇷" },
  { code: "zh", label: "Chinese", nativeName: "中文", flag: "🇨🇳" },
  { code: "ro", label: "Romanian", nativeName: "Română", flag: "🇷🇴" },
];

export const AUTO_LANGUAGE = "auto";
const GLOBE = "🌐";

function findWriting(code: string): WritingLanguage | undefined {
  return supportedLanguages.find((l) => l.code === code);
}

/** First subtag, lower case; unknown or empty -> "en". */
export function normalizeWritingLanguage(tag: string | null | undefined): string {
  if (typeof tag !== "string" || tag.trim() === "") return "en";
  const primary = primarySubtag(tag);
  return findWriting(primary) ? primary : "en";
}

/** As `normalizeWritingLanguage`, but "auto" (any case) stays "auto". */
export function normalizeWritingLanguageOrAuto(tag: string | null | undefined): string {
  if (typeof tag === "string" && tag.trim().toLowerCase() === AUTO_LANGUAGE) return AUTO_LANGUAGE;
  return normalizeWritingLanguage(tag);
}

export function writingLanguageFlag(code: string): string {
  return findWriting(code)?.flag ?? GLOBE;
}

export function writingLanguageLabel(code: string): string {
  return findWriting(code)?.label ?? code;
}

export function writingLanguageNativeName(code: string): string {
  return findWriting(code)?.nativeName ?? code;
}
