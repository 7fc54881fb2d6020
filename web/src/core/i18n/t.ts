// Catalogue lookup. Each area keeps its texts in src/locales/<lang>/<area>.json as
// flat dotted keys that begin with the area's name ("app.name"); the five languages
// share one key set. Placeholders are written {{name}}.
const english = import.meta.glob<Record<string, string>>("../../locales/en/*.json", { eager: true, import: "default" });

const catalogue: Record<string, string> = Object.assign({}, ...Object.values(english));

export type TParams = Record<string, string | number>;

export function interpolate(text: string, params?: TParams): string {
  if (!params) return text;
  return text.replace(/\{\{\s*(\w+)\s*\}\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole,
  );
}

export function t(key: string, params?: TParams): string {
  const text = catalogue[key];
  return text === undefined ? key : interpolate(text, params);
}
