/// <reference path="../citation-js.d.ts" />
// Formatting of citations and reference lists with a CSL processor over the style and
// locale repositories Debian ships (citation-style-language-styles and -locales). The
// seven named formats map to one style each; any other style of the repository can be
// chosen by its id. In-text numbers of numeric styles follow the order the document
// cites its sources in, as a real processor run over the document gives them.
import fs from "node:fs";
import path from "node:path";
import { Cite, plugins } from "@citation-js/core";
import "@citation-js/plugin-csl";
import "@citation-js/plugin-bibtex";
import "@citation-js/plugin-ris";

export const STYLES_DIR = process.env.KESTRO_CSL_STYLES ?? "/usr/share/citation-style-language/styles";
export const LOCALES_DIR = process.env.KESTRO_CSL_LOCALES ?? "/usr/share/citation-style-language/locales";

export const FORMATS = ["APA7", "MLA9", "Chicago17Notes", "IEEE", "Vancouver", "Harvard", "Chicago17AuthorDate"] as const;
export type CitationFormat = (typeof FORMATS)[number];

export const FORMAT_STYLE: Readonly<Record<CitationFormat, string>> = {
  APA7: "apa",
  MLA9: "modern-language-association",
  Chicago17Notes: "chicago-note-bibliography",
  IEEE: "ieee",
  Vancouver: "vancouver",
  Harvard: "harvard-cite-them-right",
  Chicago17AuthorDate: "chicago-author-date",
};

export const isFormat = (v: unknown): v is CitationFormat => typeof v === "string" && (FORMATS as readonly string[]).includes(v);

/** A CSL-JSON item (the processor's input). */
export type CslItem = Record<string, unknown> & { id: string; type: string };

interface CslConfig {
  templates: { add(id: string, xml: string): void; has(id: string): boolean };
  locales: { add(id: string, xml: string): void; has(id: string): boolean };
  engine(data: CslItem[], style: string, locale: string, format: string): CslEngine;
}
interface CslEngine {
  updateItems(ids: string[]): void;
  processCitationCluster(citation: unknown, pre: Array<[string, number]>, post: unknown[]): unknown;
  previewCitationCluster(citation: unknown, pre: unknown[], post: unknown[], format: string): string;
  makeBibliography(): [{ entry_ids: string[][] }, string[]] | false;
  opt: { xclass?: string };
}

const csl = plugins.config.get("@csl") as CslConfig;
const STYLE_ID = /^[a-z0-9][a-z0-9-]{0,150}$/;

export class StyleMissing extends Error {}

function stylePath(id: string): string | null {
  if (!STYLE_ID.test(id)) return null;
  const file = path.join(STYLES_DIR, `${id}.csl`);
  return fs.existsSync(file) ? file : null;
}

export function styleExists(id: string): boolean {
  return stylePath(id) !== null;
}

const styleClass = new Map<string, string>();

/** Loads a style into the processor once; its citation class ("in-text", "note", "numeric"…) is remembered. */
function loadStyle(id: string): string {
  if (csl.templates.has(id) && styleClass.has(id)) return id;
  const file = stylePath(id);
  if (!file) {
    if (!fs.existsSync(STYLES_DIR)) throw new StyleMissing(`CSL styles are not installed (${STYLES_DIR}); run scripts/setup`);
    throw new StyleMissing(`Unknown citation style "${id}"`);
  }
  let xml = fs.readFileSync(file, "utf8");
  // A dependent style names its parent; the parent's rules format it.
  const parent = /<link[^>]+rel="independent-parent"[^>]+href="[^"]*\/([a-z0-9-]+)"/.exec(xml)?.[1];
  if (parent && stylePath(parent)) xml = fs.readFileSync(stylePath(parent)!, "utf8");
  csl.templates.add(id, xml);
  styleClass.set(id, /citation-format="([a-z-]+)"/.exec(fs.readFileSync(file, "utf8"))?.[1] ?? "author-date");
  return id;
}

function loadLocale(locale: string): string {
  if (csl.locales.has(locale)) return locale;
  const file = path.join(LOCALES_DIR, `locales-${locale}.xml`);
  if (/^[a-z]{2}(?:-[A-Z]{2})?$/.test(locale) && fs.existsSync(file)) {
    csl.locales.add(locale, fs.readFileSync(file, "utf8"));
    return locale;
  }
  return "en-US";
}

export function styleFor(format: string, styleId: string | null): string {
  return loadStyle(styleId ?? FORMAT_STYLE[isFormat(format) ? format : "APA7"]);
}

export function styleClassOf(styleId: string): string {
  loadStyle(styleId);
  return styleClass.get(styleId) ?? "author-date";
}

export interface InText {
  rendered: string;
  narrative: string | null;
}

export interface FormatRequest {
  items: readonly CslItem[];
  /** Ids in the order the document first cites them (numbers of numeric styles). */
  order: readonly string[];
  style: string;
  locale: string;
}

function decodeEntities(text: string): string {
  return text
    .replace(/&#(\d+);/g, (_, n: string) => String.fromCodePoint(Number(n)))
    .replace(/&#x([0-9a-f]+);/gi, (_, n: string) => String.fromCodePoint(parseInt(n, 16)))
    .replace(/&amp;/g, "&")
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"');
}

function engineFor(req: FormatRequest, format: "text" | "html"): CslEngine {
  const engine = csl.engine([...req.items], req.style, loadLocale(req.locale), format);
  const known = new Set(req.items.map((i) => i.id));
  const ordered = [...req.order.filter((id) => known.has(id)), ...req.items.map((i) => i.id).filter((id) => !req.order.includes(id))];
  const ids = [...new Set(ordered)];
  engine.updateItems(ids);
  return engine;
}

/** Cites every item once, in the document's order, so numeric styles number them as the document does. */
function citeInOrder(engine: CslEngine, ids: readonly string[]): Array<[string, number]> {
  const pre: Array<[string, number]> = [];
  ids.forEach((id, i) => {
    engine.processCitationCluster({ citationID: `order-${i}`, citationItems: [{ id }], properties: { noteIndex: 0 } }, [...pre], []);
    pre.push([`order-${i}`, 0]);
  });
  return pre;
}

/** The in-text forms of one item, optionally at a page. */
export function formatInText(req: FormatRequest, id: string, page: string | null): InText {
  const engine = engineFor(req, "text");
  const kind = styleClassOf(req.style);
  const pre = kind === "numeric" ? citeInOrder(engine, [...new Set([...req.order, ...req.items.map((i) => i.id)])]) : [];
  const item = (extra: Record<string, unknown>) => ({
    citationItems: [{ id, ...(page ? { locator: page, label: "page" } : {}), ...extra }],
    properties: { noteIndex: 0 },
  });
  const rendered = decodeEntities(engine.previewCitationCluster(item({}), pre, [], "text")).trim();
  let narrative: string | null = null;
  if (kind === "author-date" || kind === "author") {
    const author = decodeEntities(engine.previewCitationCluster(item({ "author-only": true }), [], [], "text")).trim();
    const rest = decodeEntities(engine.previewCitationCluster(item({ "suppress-author": true }), [], [], "text")).trim();
    if (author && !author.includes("NO_PRINTED_FORM")) {
      narrative = (kind === "author" && !page ? author : `${author} ${rest}`).replace(/ & /g, " and ").trim();
    }
  }
  return { rendered, narrative };
}

/** Entries of the reference list in the style's order, each as the restricted inline markup documents keep. */
export function formatBibliography(req: FormatRequest): Array<{ id: string; entry: string }> {
  if (req.items.length === 0) return [];
  const engine = engineFor(req, "html");
  citeInOrder(engine, [...new Set([...req.order, ...req.items.map((i) => i.id)])]);
  const out = engine.makeBibliography();
  if (!out) return [];
  return out[1].map((entry, i) => ({
    id: out[0].entry_ids[i]?.[0] ?? "",
    entry: entry
      .replace(/<div class="csl-left-margin">([\s\S]*?)<\/div>/g, "$1 ")
      .replace(/<\/?div[^>]*>/g, "")
      .replace(/<span style="font-variant:\s*small-caps;?">/g, '<span style="font-variant:small-caps">')
      .replace(/<a [^>]*>([\s\S]*?)<\/a>/g, "$1")
      .replace(/\s+/g, " ")
      .trim(),
  }));
}

/** Reference-manager and file imports: BibTeX or RIS text to CSL items. */
export async function parseReferences(text: string, type: "bib" | "ris"): Promise<CslItem[]> {
  const cite = await Cite.async(text, { forceType: type === "bib" ? "@biblatex/text" : "@ris/file" });
  return (cite.data as CslItem[]).map((item) => {
    const { _graph: _g, ...rest } = item as CslItem & { _graph?: unknown };
    return rest as CslItem;
  });
}

export function exportReferences(items: readonly CslItem[], format: "bibtex" | "ris"): string {
  return new Cite([...items]).format(format === "bibtex" ? "bibtex" : "ris", { format: "text" }) as string;
}

export interface StyleInfo {
  id: string;
  title: string;
  shortTitle: string | null;
  format: string;
}

/** The head of a style file holds its title and class; the rest is rules. */
const STYLE_HEAD_BYTES = 4000;
/** Files read at once: enough to keep the disk busy, few enough to leave descriptors for requests. */
const STYLE_READS_AT_ONCE = 16;

async function readStyleHead(file: string): Promise<string> {
  const handle = await fs.promises.open(file, "r");
  try {
    const buffer = Buffer.alloc(STYLE_HEAD_BYTES);
    const { bytesRead } = await handle.read(buffer, 0, STYLE_HEAD_BYTES, 0);
    // A cut in the middle of a character only spoils the end, past the title.
    return buffer.subarray(0, bytesRead).toString("utf8");
  } finally {
    await handle.close();
  }
}

function styleInfo(file: string, head: string): StyleInfo {
  const title = decodeEntities(/<title>([^<]*)<\/title>/.exec(head)?.[1] ?? file);
  const short = /<title-short>([^<]*)<\/title-short>/.exec(head)?.[1];
  return {
    id: file.slice(0, -4),
    title,
    shortTitle: short ? decodeEntities(short) : null,
    format: /citation-format="([a-z-]+)"/.exec(head)?.[1] ?? "author-date",
  };
}

async function buildStyleIndex(): Promise<StyleInfo[]> {
  let files: string[];
  try {
    files = (await fs.promises.readdir(STYLES_DIR)).filter((f) => f.endsWith(".csl")).sort();
  } catch {
    return [];
  }
  const index: StyleInfo[] = new Array(files.length);
  let next = 0;
  // Each file is its own turn of the event loop, so answers to other calls go out
  // between them while the index is built.
  const worker = async () => {
    while (next < files.length) {
      const i = next++;
      const file = files[i]!;
      index[i] = styleInfo(file, await readStyleHead(path.join(STYLES_DIR, file)).catch(() => ""));
    }
  };
  await Promise.all(Array.from({ length: STYLE_READS_AT_ONCE }, worker));
  return index;
}

let styleIndex: Promise<StyleInfo[]> | null = null;
/** Every style of the repository (id, title, class), in id order: read once, in the background. */
export function allStyles(): Promise<StyleInfo[]> {
  styleIndex ??= buildStyleIndex();
  return styleIndex;
}
