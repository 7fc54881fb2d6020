// Citations of documents: the records, their in-text forms and reference lists formatted
// by a CSL processor in the document's style and language, imports and exports of
// BibTeX and RIS, style search and preview, identifier lookups and topic search. A free
// plan sees its first three sources; the rest are masked ("redacted") in every answer.
import { randomUUID } from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate, findUserByEmail, type IdentityUser } from "./identity.ts";
import { addDocument, findDocument } from "./documents.ts";
import {
  allStyles,
  exportReferences,
  FORMAT_STYLE,
  formatBibliography,
  formatInText,
  isFormat,
  parseReferences,
  StyleMissing,
  styleExists,
  styleFor,
  type CslItem,
} from "./cslFormatter.ts";
import { DEMO_DOCUMENT, LOOKUPS, TOPIC_CANDIDATES, type Author, type Metadata } from "./citationFixtures.ts";

export const MASKED_REFERENCE = "Upgrade to view this reference";
/** How many of a document's sources a free plan shows. */
export const FREE_VISIBLE_SOURCES = 3;

const EXTRA_FIELDS = ["month", "journal", "volume", "issue", "pages", "publisher", "city", "edition", "doi", "isbn", "sourceUrl"] as const;

export interface CitationRecord {
  id: string;
  documentId: string;
  ownerId: string;
  title: string;
  authors: Author[];
  year: number | null;
  sourceType: string;
  month?: string | null;
  journal?: string | null;
  volume?: string | null;
  issue?: string | null;
  pages?: string | null;
  publisher?: string | null;
  city?: string | null;
  edition?: string | null;
  doi?: string | null;
  isbn?: string | null;
  issn?: string | null;
  sourceUrl?: string | null;
  accessDate?: string | null;
  abstract?: string | null;
  citationCount?: number | null;
  isOpenAccess?: boolean | null;
  isRetracted?: boolean | null;
  shortTitle?: string | null;
  articleType?: string | null;
  importedFrom: string | null;
  researchSourceId?: string | null;
  plagiarismMatchId?: string | null;
  createdAt: string;
  seq: number;
}

interface Settings {
  citationFormat: string;
  citationStyleId: string | null;
  citationLocale: string | null;
}

interface CitationsState {
  records: Map<string, CitationRecord>;
  settings: Map<string, Settings>;
  seq: number;
}

export function citationsState(app: StandIn): CitationsState {
  return app.store<CitationsState>("citations", () => ({ records: new Map(), settings: new Map(), seq: 0 }));
}

const str = (v: unknown): string | null => (typeof v === "string" && v.trim() !== "" ? v.trim() : null);

function settingsOf(app: StandIn, documentId: string): Settings {
  return citationsState(app).settings.get(documentId) ?? { citationFormat: "APA7", citationStyleId: null, citationLocale: null };
}

export function recordsOf(app: StandIn, documentId: string): CitationRecord[] {
  return [...citationsState(app).records.values()].filter((r) => r.documentId === documentId).sort((a, b) => a.seq - b.seq);
}

/** The document of the request, when the signed-in user owns it; otherwise an answer was sent. */
export function ownDocument(ctx: Ctx, user: IdentityUser, documentId: unknown): string | null {
  const id = typeof documentId === "string" ? documentId : null;
  const doc = id ? findDocument(ctx.app, id) : null;
  if (!id || !doc || doc.ownerId !== user.profile.id || doc.deletedAt) {
    ctx.fail(404, "NOT_FOUND", "Document not found");
    return null;
  }
  return id;
}

function redactedIds(user: IdentityUser, records: readonly CitationRecord[]): Set<string> {
  if (user.profile.plan !== "free") return new Set();
  return new Set(records.slice(FREE_VISIBLE_SOURCES).map((r) => r.id));
}

function cslItem(r: CitationRecord): CslItem {
  const type = r.sourceType === "book" ? "book" : r.sourceType === "website" ? "webpage" : r.sourceType === "thesis" ? "thesis" : "article-journal";
  const item: CslItem = {
    id: r.id,
    type,
    title: r.title,
    author: r.authors.map((a) => (a.first && a.first !== "•" ? { family: a.last, given: a.first } : { literal: a.last })),
  };
  if (r.year) item.issued = { "date-parts": [[r.year]] };
  if (r.journal) item["container-title"] = r.journal;
  if (r.volume) item.volume = r.volume;
  if (r.issue) item.issue = r.issue;
  if (r.pages) item.page = r.pages;
  if (r.publisher) item.publisher = r.publisher;
  if (r.city) item["publisher-place"] = r.city;
  if (r.edition) item.edition = r.edition;
  if (r.doi) item.DOI = r.doi;
  if (r.isbn) item.ISBN = r.isbn;
  if (r.sourceUrl) item.URL = r.sourceUrl;
  if (r.accessDate) {
    const [y, m, d] = r.accessDate.slice(0, 10).split("-").map(Number);
    if (y) item.accessed = { "date-parts": [[y, m ?? 1, d ?? 1]] };
  }
  return item;
}

/** Ids in the order the document's text first cites them. */
function citedOrder(app: StandIn, documentId: string): string[] {
  const html = findDocument(app, documentId)?.content ?? "";
  return [...new Set([...html.matchAll(/data-kestro-citation="([^"]+)"/g)].map((m) => m[1]!))];
}

export interface DocumentFormatter {
  format: string;
  style: string;
  inText(id: string, page?: string | null): { rendered: string; narrative: string | null };
  bibliography(): Array<{ id: string; entry: string }>;
}

export function formatterFor(app: StandIn, documentId: string, overrides: Partial<Settings> = {}): DocumentFormatter {
  const settings = { ...settingsOf(app, documentId), ...overrides };
  const style = styleFor(settings.citationFormat, settings.citationStyleId);
  const records = recordsOf(app, documentId);
  const req = { items: records.map(cslItem), order: citedOrder(app, documentId), style, locale: settings.citationLocale ?? "en-US" };
  return {
    format: settings.citationFormat,
    style,
    inText: (id, page = null) => formatInText(req, id, page),
    bibliography: () => formatBibliography(req),
  };
}

function wire(r: CitationRecord, f: DocumentFormatter, redacted: boolean) {
  if (redacted) {
    return { id: r.id, documentId: r.documentId, citationFormat: f.format, inTextCitation: null, inTextNarrative: null, redacted: true, title: "", authors: [], sourceType: r.sourceType, importedFrom: r.importedFrom };
  }
  const { rendered, narrative } = f.inText(r.id);
  const { ownerId: _o, seq: _s, createdAt, ...fields } = r;
  return { ...fields, createdAt, citationFormat: f.format, inTextCitation: rendered, inTextNarrative: narrative, redacted: false };
}

function wireAll(app: StandIn, user: IdentityUser, documentId: string) {
  const records = recordsOf(app, documentId);
  const hidden = redactedIds(user, records);
  const f = formatterFor(app, documentId);
  return records.map((r) => wire(r, f, hidden.has(r.id)));
}

export function wireOne(app: StandIn, user: IdentityUser, record: CitationRecord) {
  const hidden = redactedIds(user, recordsOf(app, record.documentId));
  return wire(record, formatterFor(app, record.documentId), hidden.has(record.id));
}

function authorsOf(value: unknown): Author[] {
  if (!Array.isArray(value)) return [];
  return value
    .map((a) => (typeof a === "string" ? { last: a, first: "" } : { last: str((a as Author)?.last) ?? "", first: str((a as Author)?.first) ?? "" }))
    .filter((a) => a.last !== "");
}

/** Adds a record for a document; the fields are checked by the caller's route. */
export function addRecord(app: StandIn, ownerId: string, documentId: string, fields: Partial<CitationRecord> & { title: string }): CitationRecord {
  const state = citationsState(app);
  const record: CitationRecord = {
    id: randomUUID(),
    documentId,
    ownerId,
    authors: [],
    year: null,
    sourceType: "article",
    importedFrom: null,
    createdAt: new Date().toISOString(),
    ...fields,
    seq: ++state.seq,
  };
  state.records.set(record.id, record);
  return record;
}

function recordFields(b: Record<string, unknown>): Partial<CitationRecord> {
  const out: Partial<CitationRecord> = {};
  for (const k of EXTRA_FIELDS) if (k in b) (out as Record<string, unknown>)[k] = str(b[k]);
  for (const k of ["accessDate", "abstract", "shortTitle", "articleType", "issn"] as const) if (k in b) out[k] = str(b[k]);
  if ("citationCount" in b) out.citationCount = typeof b.citationCount === "number" ? b.citationCount : null;
  if ("isOpenAccess" in b) out.isOpenAccess = typeof b.isOpenAccess === "boolean" ? b.isOpenAccess : null;
  return out;
}

function metadataFields(m: Metadata): Partial<CitationRecord> {
  return {
    title: m.title,
    authors: m.authors,
    year: m.year,
    sourceType: m.sourceType,
    journal: m.journal ?? null,
    volume: m.volume ?? null,
    issue: m.issue ?? null,
    pages: m.pages ?? null,
    doi: m.doi ?? null,
    isbn: m.isbn ?? null,
    issn: m.issn ?? null,
    sourceUrl: m.url ?? null,
    publisher: m.publisher ?? null,
    abstract: m.abstract ?? null,
    citationCount: m.citationCount ?? null,
    isOpenAccess: m.isOpenAccess ?? null,
    isRetracted: m.isRetracted ?? null,
    articleType: m.articleType ?? null,
  };
}

/** The identifier as lookups key it: DOIs without their resolver, arXiv ids without "arxiv:", ISBNs as digits. */
export function normaliseIdentifier(type: string, value: string): string {
  const v = value.trim();
  switch (type) {
    case "doi":
      return v.replace(/^(?:https?:\/\/)?(?:dx\.)?doi\.org\//i, "").toLowerCase();
    case "arxiv":
      return v.replace(/^arxiv:/i, "").replace(/^https?:\/\/arxiv\.org\/(?:abs|pdf)\//i, "").replace(/v\d+$/, "").replace(/\.pdf$/, "");
    case "pubmed":
      return v.replace(/\D/g, "");
    case "isbn":
      return v.replace(/^isbn:?\s*/i, "").replace(/[\s-]/g, "").toUpperCase();
    default:
      return v;
  }
}

function lookup(type: string, value: string): Metadata | null {
  const key = normaliseIdentifier(type, value);
  const table = LOOKUPS[type] ?? {};
  const found = Object.entries(table).find(([k]) => k.toLowerCase() === key.toLowerCase())?.[1];
  if (found) return found;
  if (type === "url") {
    try {
      const url = new URL(value.trim());
      if (url.protocol !== "http:" && url.protocol !== "https:") return null;
      return { title: `Page on ${url.hostname}`, authors: [{ last: url.hostname.replace(/^www\./, ""), first: "" }], year: null, url: url.href, sourceType: "website" };
    } catch {
      return null;
    }
  }
  return null;
}

/** A preview of a style: a fixed two-source sample. */
const PREVIEW_ITEMS: CslItem[] = [
  { id: "p1", type: "article-journal", title: "Feedback literacy in second language writing", author: [{ family: "Lee", given: "Min-jung" }, { family: "Park", given: "Sun" }], issued: { "date-parts": [[2020]] }, "container-title": "Journal of Second Language Writing", volume: "49", issue: "3", page: "100714", DOI: "10.1016/j.jslw.2020.100714" },
  { id: "p2", type: "book", title: "Teaching and researching writing", author: [{ family: "Hyland", given: "Ken" }], issued: { "date-parts": [[2019]] }, publisher: "Routledge" },
];

export function registerCitations(app: StandIn): void {
  // The style list is read from disk in the background from the start, so the first
  // writer to open the style picker does not hold up everyone else's answers.
  void allStyles();
  const signed = (ctx: Ctx) => authenticate(ctx);
  const body = (ctx: Ctx) => (ctx.body && typeof ctx.body === "object" ? (ctx.body as Record<string, unknown>) : {});
  const guard = (ctx: Ctx, run: () => void) => {
    try {
      run();
    } catch (error) {
      if (error instanceof StyleMissing) return ctx.fail(400, "STYLE_NOT_FOUND", error.message);
      throw error;
    }
  };

  app.route("GET", "/v1/citations", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const documentId = ownDocument(ctx, user, ctx.url.searchParams.get("documentId"));
    if (!documentId) return;
    guard(ctx, () => ctx.ok(wireAll(app, user, documentId)));
  });

  app.route("POST", "/v1/citations", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const b = body(ctx);
    const documentId = ownDocument(ctx, user, b.documentId);
    if (!documentId) return;
    const title = str(b.title);
    if (!title) return ctx.fail(400, "VALIDATION_ERROR", "A citation needs a title.");
    const year = typeof b.year === "number" && Number.isInteger(b.year) ? b.year : null;
    const record = addRecord(app, user.profile.id, documentId, {
      ...recordFields(b),
      title,
      authors: authorsOf(b.authors),
      year,
      sourceType: str(b.sourceType) ?? "article",
      importedFrom: str(b.importedFrom) ?? null,
      plagiarismMatchId: str(b.plagiarismMatchId),
    });
    guard(ctx, () => ctx.ok(wireOne(app, user, record), undefined, 201));
  });

  app.route("PATCH", "/v1/citations/:id", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const record = citationsState(app).records.get(ctx.params.id!);
    if (!record || record.ownerId !== user.profile.id) return ctx.fail(404, "NOT_FOUND", "Citation not found");
    if (redactedIds(user, recordsOf(app, record.documentId)).has(record.id)) return ctx.fail(402, "feature_not_available", "Upgrade to edit this reference");
    const b = body(ctx);
    if ("title" in b) {
      const title = str(b.title);
      if (!title) return ctx.fail(400, "VALIDATION_ERROR", "A citation needs a title.");
      record.title = title;
    }
    if ("authors" in b) record.authors = authorsOf(b.authors);
    if ("year" in b) record.year = typeof b.year === "number" && Number.isInteger(b.year) ? b.year : null;
    if ("sourceType" in b) record.sourceType = str(b.sourceType) ?? record.sourceType;
    Object.assign(record, recordFields(b));
    guard(ctx, () => ctx.ok(wireOne(app, user, record)));
  });

  app.route("DELETE", "/v1/citations/:id", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const record = citationsState(app).records.get(ctx.params.id!);
    if (!record || record.ownerId !== user.profile.id) return ctx.fail(404, "NOT_FOUND", "Citation not found");
    citationsState(app).records.delete(record.id);
    ctx.ok({ deleted: true });
  });

  app.route("GET", "/v1/citations/references", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const documentId = ownDocument(ctx, user, ctx.url.searchParams.get("documentId"));
    if (!documentId) return;
    const format = ctx.url.searchParams.get("format");
    guard(ctx, () => {
      const current = settingsOf(app, documentId);
      const overrides = format && isFormat(format) && format !== current.citationFormat ? { citationFormat: format, citationStyleId: null } : {};
      const f = formatterFor(app, documentId, overrides);
      const records = recordsOf(app, documentId);
      const hidden = redactedIds(user, records);
      // Entries come in the style's order; a masked entry keeps its place, never its text.
      const references = f.bibliography().map(({ id, entry }) => (hidden.has(id) ? MASKED_REFERENCE : entry));
      const plain = references.filter((r) => !r.includes(MASKED_REFERENCE)).map((r) => r.replace(/<[^>]+>/g, ""));
      ctx.ok({ format: f.format, references, fullText: plain.join("\n"), redacted: hidden.size > 0, count: references.length });
    });
  });

  app.route("POST", "/v1/citations/reformat", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const b = body(ctx);
    const documentId = ownDocument(ctx, user, b.documentId);
    if (!documentId) return;
    if (!isFormat(b.newFormat)) return ctx.fail(400, "VALIDATION_ERROR", "Unknown citation format");
    const settings = { ...settingsOf(app, documentId), citationFormat: b.newFormat, citationStyleId: null };
    citationsState(app).settings.set(documentId, settings);
    guard(ctx, () => {
      const f = formatterFor(app, documentId);
      const hidden = redactedIds(user, recordsOf(app, documentId));
      const locators = Array.isArray(b.locators) ? (b.locators as Array<{ citationId?: unknown; page?: unknown }>) : [];
      const occurrences = locators
        .filter((l) => typeof l.citationId === "string" && typeof l.page === "string" && citationsState(app).records.get(l.citationId)?.documentId === documentId && !hidden.has(l.citationId))
        .map((l) => ({ citationId: l.citationId as string, page: l.page as string, ...f.inText(l.citationId as string, l.page as string) }));
      ctx.ok({ citations: wireAll(app, user, documentId), occurrences });
    });
  });

  app.route("POST", "/v1/citations/occurrence", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const b = body(ctx);
    const documentId = ownDocument(ctx, user, b.documentId);
    if (!documentId) return;
    const record = typeof b.citationId === "string" ? citationsState(app).records.get(b.citationId) : undefined;
    if (!record || record.documentId !== documentId) return ctx.fail(404, "NOT_FOUND", "Citation not found");
    if (typeof b.page !== "string" || !/^[1-9]\d{0,5}(?:[–-][1-9]\d{0,5})?$/.test(b.page)) return ctx.fail(400, "VALIDATION_ERROR", "page must be a page or a range");
    guard(ctx, () => {
      const f = formatterFor(app, documentId);
      ctx.ok({ citationId: record.id, page: b.page, format: f.format, ...f.inText(record.id, b.page as string) });
    });
  });

  app.route("GET", "/v1/citations/settings", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const documentId = ownDocument(ctx, user, ctx.url.searchParams.get("documentId"));
    if (!documentId) return;
    ctx.ok(settingsOf(app, documentId));
  });

  app.route("PUT", "/v1/citations/settings", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const b = body(ctx);
    const documentId = ownDocument(ctx, user, b.documentId);
    if (!documentId) return;
    const next = { ...settingsOf(app, documentId) };
    if (!isFormat(b.citationFormat)) return ctx.fail(400, "VALIDATION_ERROR", "Unknown citation format");
    next.citationFormat = b.citationFormat;
    if ("citationStyleId" in b) {
      if (b.citationStyleId !== null && (typeof b.citationStyleId !== "string" || !styleExists(b.citationStyleId))) {
        return ctx.fail(400, "STYLE_NOT_FOUND", "Unknown citation style");
      }
      next.citationStyleId = b.citationStyleId as string | null;
    }
    if ("citationLocale" in b) {
      if (b.citationLocale !== null && (typeof b.citationLocale !== "string" || !/^[a-z]{2}-[A-Z]{2}$/.test(b.citationLocale))) {
        return ctx.fail(400, "VALIDATION_ERROR", "Unknown locale");
      }
      next.citationLocale = b.citationLocale as string | null;
    }
    citationsState(app).settings.set(documentId, next);
    ctx.ok(next);
  });

  app.route("POST", "/v1/citations/import", async (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const documentId = ownDocument(ctx, user, ctx.url.searchParams.get("documentId"));
    if (!documentId) return;
    const type = ctx.url.searchParams.get("type");
    if (type !== "bib" && type !== "ris") return ctx.fail(400, "VALIDATION_ERROR", 'type must be "bib" or "ris"');
    let text = "";
    try {
      const form = await new Response(new Uint8Array(ctx.rawBytes), { headers: { "content-type": String(ctx.req.headers["content-type"] ?? "") } }).formData();
      const entry = form.get("file");
      text = typeof entry === "object" && entry !== null ? await (entry as File).text() : "";
    } catch {
      text = "";
    }
    if (!text.trim()) return ctx.fail(400, "VALIDATION_ERROR", 'Send the file as the form field "file".');
    let items: CslItem[];
    try {
      items = await parseReferences(text, type);
    } catch {
      items = [];
    }
    if (items.length === 0) return ctx.fail(400, "PARSE_ERROR", `No references could be read from this ${type === "bib" ? "BibTeX" : "RIS"} file.`);
    for (const item of items) {
      const names = Array.isArray(item.author) ? (item.author as Array<{ family?: string; given?: string; literal?: string }>) : [];
      const issued = (item.issued as { "date-parts"?: number[][] } | undefined)?.["date-parts"]?.[0]?.[0];
      addRecord(app, user.profile.id, documentId, {
        title: str(item.title) ?? "Untitled",
        authors: names.map((n) => ({ last: n.family ?? n.literal ?? "", first: n.given ?? "" })).filter((a) => a.last),
        year: typeof issued === "number" ? issued : null,
        sourceType: item.type === "book" ? "book" : item.type === "webpage" ? "website" : "article",
        journal: str(item["container-title"]),
        volume: str(String(item.volume ?? "")),
        issue: str(String(item.issue ?? "")),
        pages: str(String(item.page ?? "")),
        publisher: str(item.publisher),
        doi: str(item.DOI),
        sourceUrl: str(item.URL),
        importedFrom: type === "bib" ? "bibtex" : "ris",
      });
    }
    ctx.ok({ imported: items.length });
  });

  app.route("GET", "/v1/citations/export", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const documentId = ownDocument(ctx, user, ctx.url.searchParams.get("documentId"));
    if (!documentId) return;
    const format = ctx.url.searchParams.get("format");
    if (format !== "bibtex" && format !== "ris") return ctx.fail(400, "VALIDATION_ERROR", 'format must be "bibtex" or "ris"');
    const records = recordsOf(app, documentId);
    if (redactedIds(user, records).size > 0) return ctx.fail(402, "feature_not_available", "Export of the whole reference list needs a paid plan.");
    const text = exportReferences(records.map(cslItem), format);
    const name = format === "bibtex" ? "references.bib" : "references.ris";
    ctx.res.writeHead(200, {
      "content-type": format === "bibtex" ? "application/x-bibtex; charset=utf-8" : "application/x-research-info-systems; charset=utf-8",
      "content-disposition": `attachment; filename="${name}"`,
    });
    ctx.res.end(text);
  });

  app.route("GET", "/v1/citations/styles", async (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const q = (ctx.url.searchParams.get("q") ?? "").trim().toLowerCase();
    const limit = Math.min(100, Math.max(1, Number(ctx.url.searchParams.get("limit")) || 30));
    const bundled = new Set(Object.values(FORMAT_STYLE));
    const all = await allStyles();
    const matching = all.filter((s) => !q || s.id.includes(q) || s.title.toLowerCase().includes(q) || (s.shortTitle ?? "").toLowerCase().includes(q));
    matching.sort((a, b) => Number(bundled.has(b.id)) - Number(bundled.has(a.id)));
    ctx.ok({ styles: matching.slice(0, limit).map((s) => ({ ...s, bundled: bundled.has(s.id) })), total: matching.length });
  });

  app.route("GET", "/v1/citations/styles/preview", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const styleId = ctx.url.searchParams.get("styleId") ?? "";
    if (!styleExists(styleId)) return ctx.fail(404, "STYLE_NOT_FOUND", "Unknown citation style");
    const locale = ctx.url.searchParams.get("locale") ?? "en-US";
    guard(ctx, () => {
      const req = { items: PREVIEW_ITEMS, order: ["p1", "p2"], style: styleFor("APA7", styleId), locale };
      ctx.ok({ inText: formatInText(req, "p1", null).rendered, bibliography: formatBibliography(req).map((b) => b.entry) });
    });
  });

  app.route("POST", "/v1/citations/fetch-metadata", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const b = body(ctx);
    const type = str(b.type);
    const value = str(b.value);
    if (!type || !value) return ctx.fail(400, "VALIDATION_ERROR", "type and value are required");
    const found = lookup(type, value);
    if (!found) return ctx.fail(404, "NOT_FOUND", `Nothing was found for that ${type === "url" ? "address" : "identifier"}.`);
    const format = isFormat(b.format) ? b.format : "APA7";
    const req = {
      items: [{ ...cslItem({ ...(metadataFields(found) as CitationRecord), id: "preview", title: found.title, authors: found.authors }), id: "preview" }],
      order: ["preview"],
      style: styleFor(format, null),
      locale: "en-US",
    };
    ctx.ok({ metadata: { ...found, authors: found.authors.map((a) => ({ first: a.first, last: a.last })) }, formatted: { inText: formatInText(req, "preview", null).rendered } });
  });

  app.route("POST", "/v1/citations/topic-search", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const b = body(ctx);
    const query = str(b.query);
    if (!query || query.length < 3) return ctx.fail(400, "VALIDATION_ERROR", "The query needs at least 3 characters.");
    const limit = Math.min(25, Math.max(1, Number(b.limit) || 10));
    const words = query.toLowerCase().split(/\W+/u).filter((w) => w.length > 2);
    const scored = TOPIC_CANDIDATES.map((c) => {
      const hay = `${c.title} ${c.abstract ?? ""}`.toLowerCase();
      return { c, score: words.filter((w) => hay.includes(w)).length };
    }).filter((s) => s.score > 0);
    scored.sort((a, b2) => b2.score - a.score);
    ctx.ok({
      candidates: scored.slice(0, limit).map(({ c }) => ({
        id: c.id,
        title: c.title,
        authors: c.authors.map((a) => `${a.first} ${a.last}`.trim()),
        year: c.year,
        container: c.journal ?? c.publisher ?? null,
        abstract: c.abstract ?? null,
        source: c.source,
        doi: c.doi ?? null,
        url: c.url ?? null,
        citationCount: c.citationCount ?? null,
        isOpenAccess: c.isOpenAccess ?? false,
        articleType: c.articleType ?? null,
      })),
    });
  });

  app.route("GET", "/v1/citations/journal", (ctx) => {
    const user = signed(ctx);
    if (!user) return;
    const issn = (ctx.url.searchParams.get("issn") ?? "").trim();
    // The open-access directory of the stand-in knows two journals.
    ctx.ok({ issn, inDoaj: ["1060-3743", "2049-3630"].includes(issn) });
  });

  // Test control: a demo document that cites three sources in plain APA text.
  app.route("POST", "/__control/citations/demo", (ctx) => {
    const b = body(ctx);
    const user = typeof b.email === "string" ? findUserByEmail(app, b.email) : null;
    if (!user) return ctx.send(404, { error: "no such user" });
    // Without its "Works Cited" section the document offers to insert a bibliography.
    const content = b.worksCited === false ? DEMO_DOCUMENT.content.replace(/<h2>Works Cited<\/h2>.*$/, "") : DEMO_DOCUMENT.content;
    const doc = addDocument(app, user.profile.id, { title: DEMO_DOCUMENT.title, content });
    const records = DEMO_DOCUMENT.records.map((r) => addRecord(app, user.profile.id, doc.id, { ...r, importedFrom: null }));
    ctx.send(200, { documentId: doc.id, citationIds: records.map((r) => r.id) });
  });

  app.route("POST", "/__control/citations/add", (ctx) => {
    const b = body(ctx);
    const user = typeof b.email === "string" ? findUserByEmail(app, b.email) : null;
    if (!user || typeof b.documentId !== "string") return ctx.send(404, { error: "no such user or document" });
    const list = Array.isArray(b.records) ? (b.records as Array<Record<string, unknown>>) : [];
    const made = list.map((r) =>
      addRecord(app, user.profile.id, b.documentId as string, {
        ...recordFields(r),
        title: str(r.title) ?? "Untitled",
        authors: authorsOf(r.authors),
        year: typeof r.year === "number" ? r.year : null,
        sourceType: str(r.sourceType) ?? "article",
        importedFrom: str(r.importedFrom),
      }),
    );
    ctx.send(200, { citationIds: made.map((r) => r.id) });
  });

  app.route("GET", "/__control/citations", (ctx) => {
    const documentId = ctx.url.searchParams.get("documentId");
    const records = documentId ? recordsOf(app, documentId) : [...citationsState(app).records.values()];
    ctx.send(200, { records, settings: documentId ? settingsOf(app, documentId) : null });
  });
}
