// The catalogue runtime: which language is current, which catalogues are loaded,
// the active brand's overrides, and the lookup with its fallback order. The app uses
// the one instance built in t.ts; tests build their own from small fixtures.
import { defaultInterfaceLanguage, normalizeInterfaceLanguage, type InterfaceLanguage } from "./languages.ts";

export type Catalogue = Record<string, string>;
export type TParamValue = string | number | null | undefined;
export type TParams = Record<string, TParamValue>;
export type CatalogueLoader = () => Promise<Catalogue>;

export interface CatalogueSources {
  english: Catalogue;
  /** Languages other than English, loaded when first chosen. */
  loaders: Partial<Record<InterfaceLanguage, CatalogueLoader>>;
  /** Brand key -> language -> replacement texts. */
  brandOverrides: Record<string, Partial<Record<InterfaceLanguage, Catalogue>>>;
  /** Called once per missing key and kind (development builds only log). */
  onMissing?: (key: string, language: InterfaceLanguage) => void;
}

const PLACEHOLDER = /\{\{\s*(\w+)\s*\}\}/g;

/** Replaces every {{name}} that has a value; a name without one (or null) stays as written. */
export function interpolate(text: string, params?: TParams): string {
  if (!params) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) => {
    if (!Object.prototype.hasOwnProperty.call(params, name)) return whole;
    const value = params[name];
    return value === null || value === undefined ? whole : String(value);
  });
}

/** The names of the {{name}} placeholders of a text, sorted and without repeats. */
export function placeholdersOf(text: string): string[] {
  return [...new Set([...text.matchAll(PLACEHOLDER)].map((m) => m[1]!))].sort();
}

export function createCatalogueRuntime(sources: CatalogueSources) {
  const loaded: Partial<Record<InterfaceLanguage, Catalogue>> = { en: sources.english };
  const inFlight = new Map<InterfaceLanguage, Promise<void>>();
  const listeners = new Set<() => void>();
  const reportedMissing = new Set<string>();
  let current: InterfaceLanguage = defaultInterfaceLanguage;
  let brandKey: string | null = null;
  let defaultParams: TParams = {};
  let latestRequest = 0;
  let version = 0;

  function changed() {
    version += 1;
    for (const listener of listeners) listener();
  }

  function nonEmpty(text: string | undefined): text is string {
    return typeof text === "string" && text !== "";
  }

  function reportMissing(key: string, language: InterfaceLanguage) {
    const kind = `${language}:${key}`;
    if (reportedMissing.has(kind)) return;
    reportedMissing.add(kind);
    sources.onMissing?.(key, language);
  }

  function lookup(key: string): string | undefined {
    const overrides = brandKey ? sources.brandOverrides[brandKey] : undefined;
    const candidates = [overrides?.[current]?.[key], loaded[current]?.[key], overrides?.en?.[key], loaded.en?.[key]];
    const found = candidates.find(nonEmpty);
    if (sources.onMissing) {
      if (current !== "en" && !nonEmpty(candidates[0]) && !nonEmpty(candidates[1])) reportMissing(key, current);
      if (found === undefined) reportMissing(key, "en");
    }
    return found;
  }

  function load(language: InterfaceLanguage): Promise<void> {
    if (loaded[language]) return Promise.resolve();
    const pending = inFlight.get(language);
    if (pending) return pending;
    const loader = sources.loaders[language];
    if (!loader) return Promise.resolve();
    const promise = loader()
      .then((catalogue) => {
        loaded[language] = catalogue;
        changed();
      })
      // A failed load leaves the language unloaded: lookups fall back to English
      // and the next attempt loads afresh.
      .catch(() => {})
      .finally(() => inFlight.delete(language));
    inFlight.set(language, promise);
    return promise;
  }

  return {
    t(key: string, params?: TParams): string {
      const text = lookup(key);
      if (text === undefined) return key;
      return interpolate(text, params ? { ...defaultParams, ...params } : defaultParams);
    },
    /** Normalises the tag, loads its catalogue, then makes it current. Resolves to the language. */
    async setLanguage(tag: string | null | undefined): Promise<InterfaceLanguage> {
      const language = normalizeInterfaceLanguage(tag);
      const request = ++latestRequest;
      await load(language);
      // A later choice made while this one loaded wins.
      if (request === latestRequest && current !== language) {
        current = language;
        changed();
      }
      return language;
    },
    language: (): InterfaceLanguage => current,
    isLoaded: (language: InterfaceLanguage): boolean => loaded[language] !== undefined,
    setBrand(key: string | null, params: TParams) {
      brandKey = key;
      defaultParams = { ...params };
      changed();
    },
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    version: (): number => version,
  };
}

export type CatalogueRuntime = ReturnType<typeof createCatalogueRuntime>;
