// The citation formats' labels, in menu order.
import { CITATION_FORMATS, type CitationFormat } from "./citationsApi.ts";

export const FORMAT_LABELS: Readonly<Record<string, string>> = {
  APA7: "APA 7",
  MLA9: "MLA 9",
  Chicago17Notes: "Chicago Notes",
  IEEE: "IEEE",
  Vancouver: "Vancouver",
  Harvard: "Harvard",
  Chicago17AuthorDate: "Chicago A-D",
};

export const FORMAT_MENU: readonly CitationFormat[] = CITATION_FORMATS;

export const REFERENCE_LOCALES: ReadonlyArray<[string, string]> = [
  ["en-US", "English (US)"],
  ["en-GB", "English (UK)"],
  ["fr-FR", "Français"],
  ["es-ES", "Español"],
  ["de-DE", "Deutsch"],
  ["ru-RU", "Русский"],
  ["uk-UA", "Українська"],
  ["zh-CN", "中文"],
  ["pt-BR", "Português (BR)"],
  ["it-IT", "Italiano"],
  ["pl-PL", "Polski"],
  ["ja-JP", "日本語"],
  ["nl-NL", "Nederlands"],
  ["tr-TR", "Türkçe"],
];
