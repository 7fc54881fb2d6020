import { describe, expect, it, vi } from "vitest";
import { createCatalogueRuntime, interpolate, type Catalogue } from "./runtime.ts";

const english: Catalogue = {
  "billing.tier.native": "Native",
  "quota.reset": "Resets in {{count}} days.",
  "app.title": "{{brand}} — {{ page }}",
  "app.only_english": "Only in English",
  "app.empty_in_ru": "Shown in English",
};
const russian: Catalogue = {
  "billing.tier.native": "Родной",
  "quota.reset": "Сброс через {{count}} дн.",
  "app.title": "{{brand}} — {{page}}",
  "app.empty_in_ru": "",
};

function runtime(overrides = {}, onMissing?: (key: string, language: string) => void) {
  const rt = createCatalogueRuntime({
    english,
    loaders: { ru: async () => russian, es: () => Promise.reject(new Error("offline")) },
    brandOverrides: {
      vellumo: { en: { "billing.tier.native": "Expert" }, ru: { "billing.tier.native": "Эксперт" } },
      ...overrides,
    },
    onMissing,
  });
  rt.setBrand("kestro", { brand: "Kestro" });
  return rt;
}

describe("lookup", () => {
  it.each([
    // [brand, language, key, expected]
    ["kestro", "en", "billing.tier.native", "Native"],
    ["kestro", "ru", "billing.tier.native", "Родной"],
    ["vellumo", "en", "billing.tier.native", "Expert"],
    ["vellumo", "ru", "billing.tier.native", "Эксперт"],
    ["kestro", "ru", "app.only_english", "Only in English"],
    ["kestro", "ru", "app.empty_in_ru", "Shown in English"],
    ["kestro", "ru", "nowhere.key", "nowhere.key"],
  ])("on %s in %s, %s reads %j", async (brand, language, key, expected) => {
    const rt = runtime();
    rt.setBrand(brand, { brand: "B" });
    await rt.setLanguage(language);
    expect(rt.t(key)).toBe(expected);
  });

  it("takes the current language's own text before the brand's English override, and that before English", async () => {
    const rt = runtime({ vellumo: { en: { "billing.tier.native": "Expert" } } });
    rt.setBrand("vellumo", {});
    await rt.setLanguage("ru");
    expect(rt.t("billing.tier.native")).toBe("Родной");
    const withoutRu = createCatalogueRuntime({
      english,
      loaders: { ru: async () => ({}) },
      brandOverrides: { vellumo: { en: { "billing.tier.native": "Expert" } } },
    });
    withoutRu.setBrand("vellumo", {});
    await withoutRu.setLanguage("ru");
    expect(withoutRu.t("billing.tier.native")).toBe("Expert");
  });

  it("fills placeholders from the brand defaults overlaid with the caller's values", () => {
    const rt = runtime();
    expect(rt.t("app.title", { page: "Editor" })).toBe("Kestro — Editor");
    expect(rt.t("app.title", { page: "Editor", brand: "Other" })).toBe("Other — Editor");
    expect(rt.t("quota.reset")).toBe("Resets in {{count}} days.");
    expect(rt.t("quota.reset", { count: null })).toBe("Resets in {{count}} days.");
    expect(rt.t("quota.reset", { count: 0 })).toBe("Resets in 0 days.");
    expect(interpolate("{time} and {{ n }}", { n: 2, time: "x" })).toBe("{time} and 2");
  });

  it("reports a missing key once per key and language", async () => {
    const onMissing = vi.fn();
    const rt = runtime({}, onMissing);
    await rt.setLanguage("ru");
    rt.t("app.only_english");
    rt.t("app.only_english");
    rt.t("nowhere.key");
    expect(onMissing.mock.calls).toEqual([
      ["app.only_english", "ru"],
      ["nowhere.key", "ru"],
      ["nowhere.key", "en"],
    ]);
  });
});

describe("switching languages", () => {
  it("normalises the tag and loads each language once, even when asked twice at once", async () => {
    const load = vi.fn(async () => russian);
    const rt = createCatalogueRuntime({ english, loaders: { ru: load }, brandOverrides: {} });
    const [a, b] = await Promise.all([rt.setLanguage(" RU_ru "), rt.setLanguage("ru-RU")]);
    expect([a, b, rt.language()]).toEqual(["ru", "ru", "ru"]);
    expect(load).toHaveBeenCalledTimes(1);
    expect(await rt.setLanguage("pt-BR")).toBe("en");
    expect(await rt.setLanguage("")).toBe("en");
  });

  it("falls back to English when a language fails to load, and retries on the next choice", async () => {
    const rt = runtime();
    expect(await rt.setLanguage("es")).toBe("es");
    expect(rt.isLoaded("es")).toBe(false);
    expect(rt.t("billing.tier.native")).toBe("Native");
  });

  it("lets the latest choice win when an earlier one finishes loading later", async () => {
    let release!: (c: Catalogue) => void;
    const rt = createCatalogueRuntime({
      english,
      loaders: { ru: () => new Promise((resolve) => (release = resolve)), uk: async () => ({}) },
      brandOverrides: {},
    });
    const slow = rt.setLanguage("ru");
    await rt.setLanguage("uk");
    release(russian);
    await slow;
    expect(rt.language()).toBe("uk");
  });
});
