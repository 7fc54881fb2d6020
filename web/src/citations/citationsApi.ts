// Every server call of citations and reference managers, with the records validated
// once here. Other areas (the assistant's "Cite") create citations through this module.
import { z } from "zod";
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { queryClient } from "../core/api/queryClient.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import type { PersonName } from "./splitPersonName.ts";

const paths = apiEndpoints.citations;
const managerPaths = apiEndpoints.referenceManagers;

export const CITATION_FORMATS = ["APA7", "MLA9", "Chicago17Notes", "IEEE", "Vancouver", "Harvard", "Chicago17AuthorDate"] as const;
export type CitationFormat = (typeof CITATION_FORMATS)[number];
export const DEFAULT_FORMAT: CitationFormat = "APA7";
export const isCitationFormat = (v: unknown): v is CitationFormat =>
  typeof v === "string" && (CITATION_FORMATS as readonly string[]).includes(v);

/** The text every masked reference carries. */
export const MASKED_REFERENCE = "Upgrade to view this reference";

const opt = <T extends z.ZodTypeAny>(schema: T) => schema.nullable().optional().catch(null);

const authorSchema = z.object({ last: z.string().catch(""), first: z.string().catch("") });

export const citationSchema = z.object({
  id: z.string(),
  documentId: opt(z.string()),
  citationFormat: z.string().catch(DEFAULT_FORMAT),
  inTextCitation: opt(z.string()),
  inTextNarrative: opt(z.string()),
  redacted: z.boolean().catch(false),
  title: z.string().catch(""),
  authors: z.array(authorSchema).catch([]),
  year: opt(z.number()),
  month: opt(z.union([z.number(), z.string()])),
  sourceType: z.string().catch("article"),
  journal: opt(z.string()),
  volume: opt(z.string()),
  issue: opt(z.string()),
  pages: opt(z.string()),
  publisher: opt(z.string()),
  city: opt(z.string()),
  edition: opt(z.string()),
  doi: opt(z.string()),
  isbn: opt(z.string()),
  issn: opt(z.string()),
  sourceUrl: opt(z.string()),
  accessDate: opt(z.string()),
  abstract: opt(z.string()),
  citationCount: opt(z.number()),
  isOpenAccess: opt(z.boolean()),
  isRetracted: opt(z.boolean()),
  articleType: opt(z.string()),
  importedFrom: opt(z.string()),
  researchSourceId: opt(z.string()),
});
export type Citation = z.infer<typeof citationSchema>;

export const EXTRA_FIELDS = ["journal", "volume", "issue", "pages", "publisher", "city", "edition", "doi", "sourceUrl"] as const;
export type ExtraField = (typeof EXTRA_FIELDS)[number];

export interface CreateCitationBody {
  documentId: string;
  format: string;
  sourceType: string;
  title: string;
  authors: PersonName[];
  year: number | null;
  month?: number | string;
  journal?: string;
  volume?: string;
  issue?: string;
  pages?: string;
  publisher?: string;
  city?: string;
  edition?: string;
  doi?: string;
  isbn?: string;
  sourceUrl?: string;
  accessDate?: string;
  abstract?: string;
  citationCount?: number;
  isOpenAccess?: boolean;
  shortTitle?: string;
  articleType?: string;
  rawCsl?: unknown;
  plagiarismMatchId?: string;
}

const unwrap = (answer: unknown, field: string): unknown =>
  typeof answer === "object" && answer !== null && field in answer ? (answer as Record<string, unknown>)[field] : answer;

/** After a change of a document's citations: its list and reference lists are stale. */
export function invalidateCitations(documentId: string): void {
  void queryClient.invalidateQueries({ queryKey: queryKeys.citations.list(documentId) });
  void queryClient.invalidateQueries({ queryKey: ["citations", "references", documentId] });
}

export async function listCitations(documentId: string, signal?: AbortSignal): Promise<Citation[]> {
  const { data } = await apiClient.get<Envelope<unknown>>(paths.root, { params: { documentId }, signal });
  return z.array(citationSchema).parse(unwrap(data.data, "citations"));
}

export async function createCitation(body: CreateCitationBody): Promise<Citation> {
  const { data } = await apiClient.post<Envelope<unknown>>(paths.root, body);
  return citationSchema.parse(unwrap(data.data, "citation"));
}

export type UpdateCitationBody = Partial<Omit<CreateCitationBody, "documentId" | "format">> & Partial<Record<ExtraField, string | null>>;

export async function updateCitation(id: string, body: UpdateCitationBody): Promise<Citation> {
  const { data } = await apiClient.patch<Envelope<unknown>>(paths.byId(id), body);
  return citationSchema.parse(unwrap(data.data, "citation"));
}

export async function deleteCitation(id: string): Promise<void> {
  await apiClient.delete(paths.byId(id));
}

export const referencesSchema = z.object({
  format: z.string().catch(DEFAULT_FORMAT),
  references: z.array(z.string()).catch([]),
  fullText: z.string().catch(""),
  redacted: z.boolean().catch(false),
  count: z.number().catch(0),
});
export type ReferenceList = z.infer<typeof referencesSchema>;

export const isMaskedReference = (reference: string) => reference.includes(MASKED_REFERENCE);
/** Masked for the reader's plan: never written into a document, never copied or exported. */
export const isLockedList = (list: Pick<ReferenceList, "redacted" | "references">) => list.redacted || list.references.some(isMaskedReference);

export async function fetchReferences(documentId: string, format?: string | null, signal?: AbortSignal): Promise<ReferenceList> {
  const params: Record<string, string> = { documentId };
  if (format) params.format = format;
  const { data } = await apiClient.get<Envelope<unknown>>(paths.references, { params, signal });
  return referencesSchema.parse(data.data);
}

const occurrenceSchema = z.object({
  citationId: z.string(),
  page: z.string(),
  format: z.string().catch(DEFAULT_FORMAT),
  rendered: z.string(),
  narrative: z.string().nullable().optional().catch(null),
});
export type Occurrence = z.infer<typeof occurrenceSchema>;

export async function reformatCitations(body: {
  documentId: string;
  newFormat: string;
  locators?: Array<{ citationId: string; page: string }>;
}): Promise<{ citations: Citation[]; occurrences: Occurrence[] }> {
  const { data } = await apiClient.post<Envelope<unknown>>(paths.reformat, body);
  return z.object({ citations: z.array(citationSchema), occurrences: z.array(occurrenceSchema).catch([]) }).parse(data.data);
}

export async function fetchOccurrence(body: { documentId: string; citationId: string; page: string }): Promise<Occurrence> {
  const { data } = await apiClient.post<Envelope<unknown>>(paths.occurrence, body);
  return occurrenceSchema.parse(data.data);
}

export const settingsSchema = z.object({
  citationFormat: z.string().catch(DEFAULT_FORMAT),
  citationStyleId: z.string().nullable().catch(null),
  citationLocale: z.string().nullable().catch(null),
});
export type CitationSettings = z.infer<typeof settingsSchema>;

export async function fetchSettings(documentId: string): Promise<CitationSettings> {
  const { data } = await apiClient.get<Envelope<unknown>>(paths.settings, { params: { documentId } });
  return settingsSchema.parse(data.data);
}

export async function saveSettings(
  body: { documentId: string; citationFormat: string } & ({ citationStyleId: string | null } | { citationLocale: string | null }),
): Promise<CitationSettings> {
  const { data } = await apiClient.put<Envelope<unknown>>(paths.settings, body);
  return settingsSchema.parse(data.data);
}

export async function importReferences(documentId: string, file: File): Promise<number> {
  const type = file.name.toLowerCase().endsWith(".ris") ? "ris" : "bib";
  const form = new FormData();
  form.append("file", file, file.name);
  const { data } = await apiClient.post<Envelope<unknown>>(paths.import, form, { params: { documentId, type }, timeout: 120_000 });
  return z.object({ imported: z.number() }).parse(data.data).imported;
}

export async function exportReferences(documentId: string, format: "bibtex" | "ris"): Promise<Blob> {
  const { data } = await apiClient.get<Blob>(paths.export, { params: { documentId, format }, responseType: "blob" });
  return data;
}

export const styleSchema = z.object({
  id: z.string(),
  title: z.string(),
  shortTitle: z.string().nullable().optional().catch(null),
  bundled: z.boolean().catch(false),
  format: z.string().catch(""),
});
export type CslStyle = z.infer<typeof styleSchema>;

export async function searchStyles(q: string, limit = 30, signal?: AbortSignal): Promise<{ styles: CslStyle[]; total: number }> {
  const { data } = await apiClient.get<Envelope<unknown>>(paths.styles, { params: { q, limit }, signal });
  return z.object({ styles: z.array(styleSchema), total: z.number() }).parse(data.data);
}

export async function previewStyle(styleId: string, locale: string | null): Promise<{ inText: string; bibliography: string[] }> {
  const params: Record<string, string> = { styleId };
  if (locale) params.locale = locale;
  const { data } = await apiClient.get<Envelope<unknown>>(paths.stylePreview, { params });
  return z.object({ inText: z.string(), bibliography: z.array(z.string()) }).parse(data.data);
}

const metadataAuthor = z.union([z.string(), z.object({ first: z.string().catch(""), last: z.string().catch("") })]);
export const metadataSchema = z
  .object({
    title: z.string().catch(""),
    authors: z.array(metadataAuthor).catch([]),
    journal: opt(z.string()),
    year: opt(z.number()),
    volume: opt(z.string()),
    issue: opt(z.string()),
    pages: opt(z.string()),
    doi: opt(z.string()),
    isbn: opt(z.string()),
    url: opt(z.string()),
    publisher: opt(z.string()),
    sourceType: opt(z.string()),
    abstract: opt(z.string()),
    citationCount: opt(z.number()),
    isOpenAccess: opt(z.boolean()),
    articleType: opt(z.string()),
  })
  .passthrough();
export type SourceMetadata = z.infer<typeof metadataSchema>;

export async function fetchMetadata(
  body: { type: string; value: string; format: string },
  signal?: AbortSignal,
): Promise<{ metadata: SourceMetadata; formatted: { inText: string } }> {
  const { data } = await apiClient.post<Envelope<unknown>>(paths.fetchMetadata, body, { signal });
  return z.object({ metadata: metadataSchema, formatted: z.object({ inText: z.string().catch("") }) }).parse(data.data);
}

export const candidateSchema = z.object({
  id: z.string(),
  title: z.string(),
  authors: z.array(z.string()).catch([]),
  year: opt(z.number()),
  container: opt(z.string()),
  abstract: opt(z.string()),
  source: opt(z.string()),
  doi: opt(z.string()),
  url: opt(z.string()),
  citationCount: opt(z.number()),
  isOpenAccess: opt(z.boolean()),
  articleType: opt(z.string()),
});
export type PaperCandidate = z.infer<typeof candidateSchema>;

export async function topicSearch(query: string, signal?: AbortSignal): Promise<PaperCandidate[]> {
  const { data } = await apiClient.post<Envelope<unknown>>(paths.topicSearch, { query, limit: 10 }, { signal });
  return z.object({ candidates: z.array(candidateSchema) }).parse(data.data).candidates;
}

export async function journalInDoaj(issn: string): Promise<boolean> {
  const { data } = await apiClient.get<Envelope<unknown>>(paths.journal, { params: { issn } });
  return z.object({ inDoaj: z.boolean().catch(false) }).parse(data.data).inDoaj;
}

// ---- reference managers ----------------------------------------------------------

export const connectionSchema = z.object({
  provider: z.string(),
  status: z.string(),
  displayName: opt(z.string()),
  lastSyncedAt: opt(z.string()),
  itemCount: z.number().catch(0),
  autoSync: z.boolean().catch(false),
});
export type ManagerConnection = z.infer<typeof connectionSchema>;

export async function fetchConnections(): Promise<{ available: string[]; connections: ManagerConnection[] }> {
  const { data } = await apiClient.get<Envelope<unknown>>(managerPaths.connections);
  return z.object({ available: z.array(z.string()).catch([]), connections: z.array(connectionSchema).catch([]) }).parse(data.data);
}

export const managerItemSchema = z.object({
  id: z.string(),
  provider: z.string(),
  title: z.string().catch(""),
  authors: z.array(z.object({ last: z.string().catch("") })).catch([]),
  year: opt(z.number()),
});
export type ManagerItem = z.infer<typeof managerItemSchema>;

export async function fetchManagerItems(q: string, page: number, signal?: AbortSignal): Promise<{ items: ManagerItem[]; page: number; hasMore: boolean }> {
  const { data } = await apiClient.get<Envelope<unknown>>(managerPaths.items, { params: { q, page, pageSize: 20 }, signal });
  return z.object({ items: z.array(managerItemSchema), page: z.number(), hasMore: z.boolean() }).parse(data.data);
}

export async function citeManagerItem(id: string, documentId: string): Promise<Citation> {
  const { data } = await apiClient.post<Envelope<unknown>>(managerPaths.cite(id), { documentId });
  return citationSchema.parse(unwrap(data.data, "citation"));
}

export async function connectZotero(apiKey: string): Promise<void> {
  await apiClient.post(managerPaths.zoteroConnect, { apiKey });
}

/** The consent page's address; `returnTo` is where it sends the writer back (the desktop app's link), else the web app's settings. */
export async function mendeleyAuthUrl(returnTo?: string): Promise<string> {
  const { data } = await apiClient.get<Envelope<unknown>>(managerPaths.mendeleyConnect, returnTo ? { params: { redirect_uri: returnTo } } : undefined);
  return z.object({ authUrl: z.string() }).parse(data.data).authUrl;
}

export async function completeMendeley(state: string): Promise<void> {
  await apiClient.post(managerPaths.mendeleyComplete, { state });
}

export async function syncManager(provider: string): Promise<void> {
  await apiClient.post(managerPaths.sync(provider));
}

export async function setAutoSync(provider: string, autoSync: boolean): Promise<void> {
  await apiClient.patch(managerPaths.provider(provider), { autoSync });
}

export async function disconnectManager(provider: string): Promise<void> {
  await apiClient.delete(managerPaths.provider(provider));
}
