// The source library's calls that other areas share: listing the writer's sources,
// citing one into a document, re-reading one that failed, and finding the passages
// of a cited source that back a claim. Answers are validated here, once.
import { z } from "zod";
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { queryClient } from "../core/api/queryClient.ts";
import { queryKeys } from "../core/api/queryKeys.ts";

const paths = apiEndpoints.research;

export const SOURCE_STATUSES = ["pending", "processing", "ready", "failed", "unindexed"] as const;
export type SourceStatus = (typeof SOURCE_STATUSES)[number];

const nullableString = z.string().nullable().optional().transform((v) => v ?? null);
const nullableNumber = z.number().nullable().optional().transform((v) => v ?? null);

export const researchSourceSchema = z.object({
  id: z.string(),
  title: z.string().catch(""),
  authors: z.array(z.string()).catch([]),
  year: nullableNumber.catch(null),
  container: nullableString.catch(null),
  doi: nullableString.catch(null),
  kind: z.string().catch("reference"),
  // An unknown status is shown as failed rather than dropping the source.
  status: z.string().catch("failed"),
  failureReason: nullableString.catch(null),
  byteSize: nullableNumber.catch(null),
  pageCount: nullableNumber.catch(null),
  chunkCount: nullableNumber.catch(null),
  createdAt: z.string().catch(""),
  updatedAt: z.string().catch(""),
  isOpenAccess: z.boolean().nullable().optional().catch(null),
  indexingRequiredPages: nullableNumber.catch(null),
});
export type ResearchSource = z.infer<typeof researchSourceSchema>;

export interface SourceFilter {
  q?: string;
  status?: string;
  yearFrom?: number;
  openAccess?: boolean;
  collectionId?: string;
}

/** Usable for reading: its text can be shown. */
export const isReadable = (s: Pick<ResearchSource, "status">) => s.status === "ready" || s.status === "unindexed";
/** Answerable: its text was indexed, so questions and passages can be found in it. */
export const isAnswerable = (s: Pick<ResearchSource, "status">) => s.status === "ready";
export const hasFile = (s: Pick<ResearchSource, "byteSize">) => s.byteSize !== null;

/** The sources list's query key: the filter as JSON, so each filter caches apart. */
export const sourcesKey = (filter: SourceFilter = {}) => [...queryKeys.research.sources(), JSON.stringify(filter)] as const;

export async function listSources(filter: SourceFilter = {}, signal?: AbortSignal): Promise<ResearchSource[]> {
  const params: Record<string, string | number | boolean> = {};
  for (const [k, v] of Object.entries(filter)) if (v !== undefined && v !== "") params[k] = v;
  const { data } = await apiClient.get<Envelope<unknown>>(paths.sources, { params, signal });
  return z.array(researchSourceSchema).parse(data.data);
}

/**
 * The citation the server made of a source: the record's identity and in-text forms.
 * The citations area reads the rest of the record with its own schema.
 */
export const citedRecordSchema = z
  .object({
    id: z.string(),
    citationFormat: z.string().optional(),
    inTextCitation: z.string().nullable().optional(),
    inTextNarrative: z.string().nullable().optional(),
    redacted: z.boolean().optional(),
  })
  .passthrough();
export type CitedRecord = z.infer<typeof citedRecordSchema>;

export async function citeSource(sourceId: string, body: { documentId: string; format?: string }): Promise<CitedRecord> {
  const { data } = await apiClient.post<Envelope<unknown>>(paths.cite(sourceId), body);
  const answer = data.data;
  // Some answers wrap the record as {citation}.
  const record = typeof answer === "object" && answer !== null && "citation" in answer ? (answer as { citation: unknown }).citation : answer;
  void queryClient.invalidateQueries({ queryKey: queryKeys.citations.list(body.documentId) });
  void queryClient.invalidateQueries({ queryKey: ["citations", "references", body.documentId] });
  return citedRecordSchema.parse(record);
}

/** Reads a failed or metadata-only source again. */
export async function retrySource(sourceId: string): Promise<ResearchSource | null> {
  const { data } = await apiClient.post<Envelope<unknown>>(paths.retry(sourceId));
  void queryClient.invalidateQueries({ queryKey: queryKeys.research.sources() });
  void queryClient.invalidateQueries({ queryKey: queryKeys.library.all });
  const parsed = researchSourceSchema.safeParse(data.data);
  return parsed.success ? parsed.data : null;
}

export const passageSchema = z.object({
  id: z.string(),
  sourceId: z.string(),
  text: z.string(),
  page: nullableNumber.catch(null),
  pageEnd: nullableNumber.catch(null),
  /** Passages taken from the writer's notes rather than the source's own text. */
  isNote: z.boolean().catch(false),
  score: nullableNumber.catch(null),
});
export type Passage = z.infer<typeof passageSchema>;

export const passagesAnswerSchema = z.object({
  source: researchSourceSchema.nullable().catch(null),
  passages: z.array(passageSchema).catch([]),
});
export type PassagesAnswer = z.infer<typeof passagesAnswerSchema>;

/** Passages of a citation's library source that match the query. */
export async function findPassages(citationId: string, query: string, signal?: AbortSignal): Promise<PassagesAnswer> {
  const { data } = await apiClient.post<Envelope<unknown>>(paths.passages(citationId), { query }, { signal });
  return passagesAnswerSchema.parse(data.data);
}
