// Calls of the documents API.
import { apiClient, type Envelope, type QueryParams } from "../api/apiClient.ts";
import { apiEndpoints } from "../api/apiEndpoints.ts";
import { ApiError, isApiError } from "../api/apiError.ts";
import { t } from "../i18n/t.ts";
import { randomHexKey } from "../randomId.ts";
import {
  documentDetailKey,
  documentListItemSchema,
  documentSchema,
  versionSchema,
  type DocumentListItem,
  type DocumentVersion,
  type DocumentRecord,
} from "./documentTypes.ts";

const paths = apiEndpoints.documents;

export const MAX_IMPORT_BYTES = 25 * 1024 * 1024;
const IMPORT_TIMEOUT_MS = 120_000;
const CREATE_RETRY_DELAYS_MS = [1000, 3000, 6000];

export interface ListParams {
  folderId?: string | null;
  search?: string;
  sort?: string;
  order?: "asc" | "desc";
  isFavorite?: boolean;
  deletedOnly?: boolean;
  sharedOnly?: boolean;
  dateFrom?: string;
  dateTo?: string;
  limit?: number;
  cursor?: string;
}

export interface ListPage {
  items: DocumentListItem[];
  cursor: string | null;
  hasMore: boolean;
  total: number;
  /** Trash listings: how long deleted documents are kept, and the oldest deletion shown. */
  trashRetentionDays?: number;
  trashRetentionCutoff?: string;
}

function listQuery(p: ListParams): QueryParams {
  const q: QueryParams = {};
  if (p.folderId !== undefined) q.folderId = p.folderId ?? "";
  if (p.search) q.search = p.search;
  if (p.sort) q.sort = p.sort;
  if (p.order) q.order = p.order;
  if (p.isFavorite) q.isFavorite = "true";
  if (p.deletedOnly) q.deletedOnly = "true";
  if (p.sharedOnly) q.sharedOnly = "true";
  if (p.dateFrom) q.dateFrom = p.dateFrom;
  if (p.dateTo) q.dateTo = p.dateTo;
  if (p.limit !== undefined) q.limit = p.limit;
  if (p.cursor) q.cursor = p.cursor;
  return q;
}

const parseDocument = (value: unknown): DocumentRecord => documentSchema.parse(value);

export async function listDocuments(params: ListParams = {}, options: { signal?: AbortSignal } = {}): Promise<ListPage> {
  const { data } = await apiClient.get<Envelope<unknown[]>>(paths.root, { params: listQuery(params), signal: options.signal });
  const items = (data.data ?? []).map((item) => documentListItemSchema.parse(item));
  const meta = data.meta;
  if (!meta) return { items, cursor: null, hasMore: false, total: items.length };
  const page: ListPage = { items, cursor: meta.cursor ?? null, hasMore: meta.hasMore ?? false, total: meta.total ?? items.length };
  const retention = (meta as Record<string, unknown>).trashRetentionDays;
  const cutoff = (meta as Record<string, unknown>).trashRetentionCutoff;
  if (typeof retention === "number") page.trashRetentionDays = retention;
  if (typeof cutoff === "string") page.trashRetentionCutoff = cutoff;
  return page;
}

export async function listAllDocuments(params: ListParams = {}): Promise<DocumentListItem[]> {
  const all: DocumentListItem[] = [];
  let cursor: string | undefined;
  for (;;) {
    const page = await listDocuments({ ...params, cursor });
    all.push(...page.items);
    if (!page.hasMore || !page.cursor) return all;
    cursor = page.cursor;
  }
}

export async function recentDocuments(): Promise<DocumentListItem[]> {
  const { data } = await apiClient.get<Envelope<unknown[]>>(paths.recent);
  return (data.data ?? []).map((item) => documentListItemSchema.parse(item));
}

/** Documents whose title or text matches the query, best first. */
export async function searchDocuments(q: string, limit: number, signal?: AbortSignal): Promise<DocumentListItem[]> {
  const { data } = await apiClient.get<Envelope<{ items?: unknown[] }>>(paths.search, { params: { q, limit }, signal });
  return (data.data?.items ?? []).flatMap((item) => {
    const parsed = documentListItemSchema.safeParse(item);
    return parsed.success ? [parsed.data] : [];
  });
}

export async function getDocument(id: string): Promise<DocumentRecord> {
  const { data } = await apiClient.get<Envelope<unknown>>(paths.byId(id));
  return parseDocument(data.data);
}

const NO_ACCESS = [401, 403, 404];

/** Whether the server refused the writer this document (not a failure worth retrying). */
export function isNoAccess(error: unknown): boolean {
  return isApiError(error) && NO_ACCESS.includes(error.status);
}

/** The one query of a document's detail: the document page and the start-up prefetch share it. */
export function documentDetailQuery(documentId: string) {
  return {
    queryKey: documentDetailKey(documentId),
    queryFn: () => getDocument(documentId),
    retry: (failures: number, error: unknown) => !isNoAccess(error) && failures < 1,
  };
}

export interface CreateDocumentBody {
  title?: string;
  content?: string;
  folderId?: string | null;
  [key: string]: unknown;
}

export interface CreateOptions {
  /** Waits between attempts; tests pass a fake. */
  sleep?: (ms: number) => Promise<void>;
  /** A caller that may run twice for one intent (two tabs) passes a key derived from it. */
  idempotencyKey?: string;
}

/**
 * Creates a document. One idempotency key covers every attempt, so a create whose
 * answer was lost on the network is not made twice when it is sent again.
 */
export async function createDocument(body: CreateDocumentBody, options: CreateOptions = {}): Promise<DocumentRecord> {
  const key = options.idempotencyKey ?? randomHexKey();
  const sleep = options.sleep ?? ((ms: number) => new Promise<void>((r) => setTimeout(r, ms)));
  for (let attempt = 0; ; attempt++) {
    try {
      const { data } = await apiClient.post<Envelope<unknown>>(paths.root, body, { headers: { "Idempotency-Key": key } });
      return parseDocument(data.data);
    } catch (error) {
      const delay = CREATE_RETRY_DELAYS_MS[attempt];
      if (!(error instanceof ApiError) || error.status !== 0 || delay === undefined) throw error;
      await sleep(delay);
    }
  }
}

export async function importDocument(file: File): Promise<DocumentRecord> {
  if (file.size > MAX_IMPORT_BYTES) throw new ApiError(t("documents.import.too_large"), 413);
  const form = new FormData();
  form.append("file", file);
  const { data } = await apiClient.post<Envelope<unknown>>(paths.import, form, { timeout: IMPORT_TIMEOUT_MS });
  return parseDocument(data.data);
}

export async function patchDocument(id: string, body: Record<string, unknown>): Promise<DocumentRecord> {
  const { data } = await apiClient.patch<Envelope<unknown>>(paths.byId(id), body);
  return parseDocument(data.data);
}

export async function deleteDocument(id: string): Promise<void> {
  await apiClient.delete(paths.byId(id));
}

/** Moves documents to the trash; answers how many the server moved. */
export async function bulkDeleteDocuments(ids: readonly string[]): Promise<number> {
  const { data } = await apiClient.post<Envelope<{ processed?: number }>>(paths.bulkDelete, { ids });
  return data.data?.processed ?? 0;
}

export async function moveDocument(id: string, folderId: string | null): Promise<DocumentRecord> {
  const { data } = await apiClient.patch<Envelope<unknown>>(paths.move(id), { folderId });
  return parseDocument(data.data);
}

export async function bulkMoveDocuments(ids: readonly string[], folderId: string | null): Promise<number> {
  const { data } = await apiClient.post<Envelope<{ processed?: number }>>(paths.bulkMove, { ids, folderId });
  return data.data?.processed ?? 0;
}

export async function bulkRestoreDocuments(ids: readonly string[]): Promise<number> {
  const { data } = await apiClient.post<Envelope<{ processed?: number }>>(paths.bulkRestore, { ids });
  return data.data?.processed ?? 0;
}

/** Deletes documents of the trash for good. */
export async function bulkDeletePermanently(ids: readonly string[]): Promise<number> {
  const { data } = await apiClient.request<Envelope<{ processed?: number }>>("DELETE", paths.bulkPermanent, { ids });
  return data.data?.processed ?? 0;
}

/** Answers how many documents were deleted for good. */
export async function emptyTrash(): Promise<number> {
  const { data } = await apiClient.delete<Envelope<{ deleted?: number }>>(paths.emptyTrash);
  return data.data?.deleted ?? 0;
}

export async function listVersions(id: string): Promise<DocumentVersion[]> {
  const { data } = await apiClient.get<Envelope<unknown[]>>(paths.versions(id));
  return (data.data ?? []).map((v) => versionSchema.parse(v));
}

export async function getVersion(id: string, versionId: string): Promise<DocumentVersion> {
  const { data } = await apiClient.get<Envelope<unknown>>(paths.version(id, versionId));
  return versionSchema.parse(data.data);
}

export async function saveVersion(id: string, label: string | null): Promise<DocumentVersion> {
  const { data } = await apiClient.post<Envelope<unknown>>(paths.versions(id), { label });
  return versionSchema.parse(data.data);
}

export async function patchVersion(id: string, versionId: string, body: { label?: string | null; isPinned?: boolean }) {
  const { data } = await apiClient.patch<Envelope<unknown>>(paths.version(id, versionId), body);
  return versionSchema.parse(data.data);
}

export async function deleteVersion(id: string, versionId: string): Promise<void> {
  await apiClient.delete(paths.version(id, versionId));
}

export async function saveConflictCopy(id: string, content: string): Promise<DocumentVersion> {
  const { data } = await apiClient.post<Envelope<unknown>>(paths.conflictCopy(id), { content });
  return versionSchema.parse(data.data);
}

export async function restoreVersion(id: string, versionId: string, expectedRevision?: number): Promise<DocumentRecord> {
  const body = expectedRevision === undefined ? {} : { expectedRevision };
  const { data } = await apiClient.post<Envelope<unknown>>(paths.restoreVersion(id, versionId), body);
  return parseDocument(data.data);
}
