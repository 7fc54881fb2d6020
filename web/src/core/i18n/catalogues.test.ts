import { describe, expect, it } from "vitest";
import { catalogueProblems, overrideProblems, type CatalogueFiles } from "./catalogueCheck.ts";
import { interfaceLanguages } from "./languages.ts";
import type { Catalogue } from "./runtime.ts";

const areaFiles = import.meta.glob<Catalogue>("../../locales/*/*.json", { eager: true, import: "default" });
const overrideFiles = import.meta.glob<Catalogue>("../../locales/overrides/*/*/*.json", {
  eager: true,
  import: "default",
});

function segments(path: string) {
  return path.replace(/\.json$/, "").split("/");
}

const files: CatalogueFiles = {};
for (const [path, catalogue] of Object.entries(areaFiles)) {
  const [language, area] = segments(path).slice(-2) as [string, string];
  (files[language] ??= {})[area] = catalogue;
}
const overrides: Record<string, Record<string, Catalogue>> = {};
for (const [path, catalogue] of Object.entries(overrideFiles)) {
  const [brand, language] = segments(path).slice(-3) as [string, string];
  const perLanguage = (overrides[brand] ??= {});
  perLanguage[language] = { ...perLanguage[language], ...catalogue };
}

describe("the shipped catalogues", () => {
  it("have one key set, matching placeholders and area-prefixed keys in all five languages", () => {
    expect(Object.keys(files).sort()).toEqual([...interfaceLanguages].sort());
    expect(catalogueProblems(files, interfaceLanguages)).toEqual([]);
  });

  it("override only existing keys, each in all five languages", () => {
    const english = Object.assign({}, ...Object.values(files.en ?? {})) as Catalogue;
    expect(overrideProblems(overrides, english, interfaceLanguages)).toEqual([]);
  });
});

describe("the catalogue rules", () => {
  it("catch a missing key, a changed placeholder, a stray key and a key outside its area", () => {
    const broken: CatalogueFiles = {
      en: { quota: { "quota.left": "{{count}} left", "quota.title": "Usage" } },
      ru: { quota: { "quota.left": "Осталось {{n}}", "quota.extra": "Лишний" } },
      es: { quota: { "quota.left": "Quedan {{count}}", "quota.title": "Uso", "billing.x": "X" } },
    };
    expect(catalogueProblems(broken, ["en", "ru", "es"])).toEqual([
      'es/quota.json: key "billing.x" does not begin with "quota."',
      'ru: placeholders of "quota.left" differ from English',
      'ru: missing "quota.title"',
      'ru: "quota.extra" is not in English',
      'es: "billing.x" is not in English',
    ]);
  });

  it("catch an override missing in one language or replacing nothing", () => {
    const english = { "billing.tier.native": "Native" };
    const problems = overrideProblems(
      { vellumo: { en: { "billing.tier.native": "Expert", "billing.gone": "X" }, ru: { "billing.tier.native": "Эксперт" } } },
      english,
      ["en", "ru"],
    );
    expect(problems).toEqual([
      'vellumo: override "billing.gone" replaces no catalogue key',
      'vellumo/ru: missing override "billing.gone"',
    ]);
  });
});
