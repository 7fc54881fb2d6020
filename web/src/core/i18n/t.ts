// Catalogue lookup. Each area keeps its texts in src/locales/<lang>/<area>.json as
// flat dotted keys that begin with the area's name ("app.name"); the five languages
// share one key set. Placeholders are written {{name}}. English is built in and is
// the fallback; the other languages load when chosen. A brand may replace a few texts
// per language in src/locales/overrides/<brand>/<lang>/<area>.json.
import { brandPlaceholders, currentBrand } from "../brand/currentBrand.ts";
import { interfaceLanguages, type InterfaceLanguage } from "./languages.ts";
import { createCatalogueRuntime, type Catalogue, type CatalogueLoader, type TParams } from "./runtime.ts";

export { interpolate } from "./runtime.ts";
export type { TParams } from "./runtime.ts";

const englishFiles = import.meta.glob<Catalogue>("../../locales/en/*.json", { eager: true, import: "default" });
const otherFiles = import.meta.glob<Catalogue>(["../../locales/*/*.json", "!../../locales/en/*.json"], {
  import: "default",
});
const overrideFiles = import.meta.glob<Catalogue>("../../locales/overrides/*/*/*.json", {
  eager: true,
  import: "default",
});

function languageOfPath(path: string, depthFromEnd: number): string {
  const parts = path.split("/");
  return parts[parts.length - depthFromEnd] ?? "";
}

const loaders: Partial<Record<InterfaceLanguage, CatalogueLoader>> = {};
for (const language of interfaceLanguages) {
  if (language === "en") continue;
  const files = Object.entries(otherFiles)
    .filter(([path]) => languageOfPath(path, 2) === language)
    .map(([, load]) => load);
  if (files.length > 0) {
    loaders[language] = async () => Object.assign({}, ...(await Promise.all(files.map((load) => load()))));
  }
}

const brandOverrides: Record<string, Partial<Record<InterfaceLanguage, Catalogue>>> = {};
for (const [path, catalogue] of Object.entries(overrideFiles)) {
  const brand = languageOfPath(path, 3);
  const language = languageOfPath(path, 2) as InterfaceLanguage;
  const perBrand = (brandOverrides[brand] ??= {});
  perBrand[language] = { ...perBrand[language], ...catalogue };
}

export const catalogues = createCatalogueRuntime({
  english: Object.assign({}, ...Object.values(englishFiles)),
  loaders,
  brandOverrides,
  onMissing: import.meta.env.DEV
    ? (key, language) =>
        console.warn(
          language === "en"
            ? `[i18n] Missing translation for "${key}" in default locale "en"`
            : `[i18n] Missing translation for "${key}" in locale "${language}"`,
        )
    : undefined,
});

// Brand words are placeholders ({{brand}}, {{appName}}, {{supportEmail}}, {{codePrefix}}).
catalogues.setBrand(currentBrand.key, brandPlaceholders(currentBrand));

/** The text of `key` in the current interface language, with {{name}} placeholders filled. */
export function t(key: string, params?: TParams): string {
  return catalogues.t(key, params);
}

/** Loads and switches the interface language; `<html lang>` follows the language in use. */
export function setInterfaceLanguage(tag: string | null | undefined): Promise<InterfaceLanguage> {
  return catalogues.setLanguage(tag);
}

export function currentInterfaceLanguage(): InterfaceLanguage {
  return catalogues.language();
}

if (typeof document !== "undefined") {
  catalogues.subscribe(() => {
    document.documentElement.lang = catalogues.language();
  });
}
