// Consistency rules of the string catalogues, checked by the catalogue test over
// every area file: one key set for all languages, the same {{placeholders}} per key,
// keys that begin with their file's area name, and brand overrides that replace
// existing keys in every language.
import { placeholdersOf, type Catalogue } from "./runtime.ts";

/** language -> area -> catalogue */
export type CatalogueFiles = Record<string, Record<string, Catalogue>>;

export function catalogueProblems(files: CatalogueFiles, languages: readonly string[]): string[] {
  const problems: string[] = [];
  const merged: Record<string, Catalogue> = {};
  for (const language of languages) {
    merged[language] = {};
    for (const [area, catalogue] of Object.entries(files[language] ?? {})) {
      for (const [key, text] of Object.entries(catalogue)) {
        if (!key.startsWith(`${area}.`)) problems.push(`${language}/${area}.json: key "${key}" does not begin with "${area}."`);
        if (typeof text !== "string" || text.trim() === "") problems.push(`${language}/${area}.json: "${key}" has no text`);
        if (key in merged[language]!) problems.push(`${language}: key "${key}" appears twice`);
        merged[language]![key] = text;
      }
    }
  }
  const english = merged.en ?? {};
  for (const language of languages) {
    if (language === "en") continue;
    const here = merged[language]!;
    for (const key of Object.keys(english)) {
      if (!(key in here)) problems.push(`${language}: missing "${key}"`);
      else if (placeholdersOf(here[key]!).join() !== placeholdersOf(english[key]!).join()) {
        problems.push(`${language}: placeholders of "${key}" differ from English`);
      }
    }
    for (const key of Object.keys(here)) if (!(key in english)) problems.push(`${language}: "${key}" is not in English`);
  }
  return problems;
}

/** brand -> language -> overrides, checked against the merged English catalogue. */
export function overrideProblems(
  overrides: Record<string, Record<string, Catalogue>>,
  english: Catalogue,
  languages: readonly string[],
): string[] {
  const problems: string[] = [];
  for (const [brand, perLanguage] of Object.entries(overrides)) {
    const keys = new Set(Object.values(perLanguage).flatMap((c) => Object.keys(c)));
    for (const key of keys) {
      if (!(key in english)) problems.push(`${brand}: override "${key}" replaces no catalogue key`);
      for (const language of languages) {
        const text = perLanguage[language]?.[key];
        if (typeof text !== "string" || text.trim() === "") problems.push(`${brand}/${language}: missing override "${key}"`);
        else if (key in english && placeholdersOf(text).join() !== placeholdersOf(english[key]!).join()) {
          problems.push(`${brand}/${language}: placeholders of override "${key}" differ from English`);
        }
      }
    }
  }
  return problems;
}
