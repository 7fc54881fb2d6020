// The vocabulary calls: saving a word or phrase for practice (the editor's Learn and
// the translate tools), the deck's list, the due cards, a self-rated review, a typed
// recall and removal. The schedule is the server's: these only carry what the writer
// did and return what the server made of it.
import { z } from "zod";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";

export const SRS_STATES = ["new", "learning", "review", "mastered"] as const;
export type SrsState = (typeof SRS_STATES)[number];

const RECALL_TARGET_STATUSES = ["accepted", "already_set", "unverified", "unusable", "not_requested"] as const;
export type RecallTargetStatus = (typeof RECALL_TARGET_STATUSES)[number];

export const vocabItemSchema = z.object({
  id: z.string(),
  sourceText: z.string(),
  sourceLang: z.string(),
  targetLang: z.string(),
  primaryTranslation: z.string().nullish().transform((v) => v ?? null),
  variants: z.array(z.object({ text: z.string() }).passthrough()).nullish(),
  // An unknown state from a newer server reads as "new" rather than failing the whole list.
  srsState: z.string().transform((v): SrsState => ((SRS_STATES as readonly string[]).includes(v) ? (v as SrsState) : "new")),
  lookupCount: z.number().default(1),
  firstSeenAt: z.string(),
  nextReviewAt: z.string().nullish().transform((v) => v ?? null),
  recallTarget: z.string().nullish().transform((v) => v ?? null),
  recallTargetLang: z.string().nullish().transform((v) => v ?? null),
  contextText: z.string().nullish().transform((v) => v ?? null),
  recallTargetStatus: z.enum(RECALL_TARGET_STATUSES).nullish(),
});
export type VocabItem = z.infer<typeof vocabItemSchema>;

export interface VocabSaveRequest {
  sourceText: string;
  sourceLang: string;
  targetLang: string;
  /** Where the save came from ("editor_learn" for the editor's Learn action). */
  origin: string;
  mode: "word" | "phrase";
  contextText?: string;
  documentId?: string;
  translation?: string;
  recallTarget?: string;
}

/** "phrase" when the text holds whitespace, else "word". */
export function saveMode(text: string): "word" | "phrase" {
  return /\s/.test(text.trim()) ? "phrase" : "word";
}

/** Saves a word or phrase for practice; saving one already in the deck puts it (back) into practice. */
export async function saveVocabulary(request: VocabSaveRequest): Promise<VocabItem> {
  const body = Object.fromEntries(Object.entries(request).filter(([, v]) => v !== undefined && v !== ""));
  const { data } = await apiClient.post<Envelope<unknown>>(apiEndpoints.vocabulary.save, body);
  return vocabItemSchema.parse(data.data);
}

const listAnswer = z.object({
  items: z.array(vocabItemSchema),
  page: z.number(),
  pageSize: z.number(),
  total: z.number(),
});
export type VocabPage = z.infer<typeof listAnswer>;

export interface ListQuery {
  srsState?: SrsState | null;
  page?: number | null;
  pageSize?: number | null;
}

/** One page of the deck; only the parameters that are set go out. */
export async function fetchVocabularyPage(query: ListQuery = {}, signal?: AbortSignal): Promise<VocabPage> {
  const params = Object.fromEntries(Object.entries(query).filter(([, v]) => v !== undefined && v !== null));
  const { data } = await apiClient.get<Envelope<unknown>>(apiEndpoints.vocabulary.root, { params, ...(signal ? { signal } : {}) });
  return listAnswer.parse(data.data);
}

export interface DueQuery {
  limit?: number;
  saved?: boolean;
  hasTarget?: boolean;
}
export const DEFAULT_DUE_QUERY: DueQuery = { limit: 20 };
export const TYPED_DUE_QUERY: DueQuery = { limit: 20, saved: true, hasTarget: true };
/** The self-check cards that fill a typed session (saved, with or without an answer to type). */
export const SAVED_DUE_QUERY: DueQuery = { limit: 20, saved: true };

export interface DueCards {
  items: VocabItem[];
  /** Every due card the query matches, not only those returned. */
  total: number;
}

export async function fetchDueCards(query: DueQuery, signal?: AbortSignal): Promise<DueCards> {
  const params = Object.fromEntries(Object.entries(query).filter(([, v]) => v !== undefined));
  const { data } = await apiClient.get<Envelope<unknown>>(apiEndpoints.vocabulary.due, { params, ...(signal ? { signal } : {}) });
  const items = z.array(vocabItemSchema).parse(data.data);
  const total = typeof data.meta?.total === "number" ? data.meta.total : items.length;
  return { items, total };
}

export type Rating = 1 | 2 | 3 | 4;

export async function postReview(id: string, rating: Rating, durationMs: number): Promise<VocabItem> {
  const { data } = await apiClient.post<Envelope<unknown>>(apiEndpoints.vocabulary.review(id), { rating, surface: "web", durationMs });
  return vocabItemSchema.parse(data.data);
}

const recallAnswer = z.object({
  verdict: z.enum(["exact", "near", "miss"]),
  target: z.string(),
  item: vocabItemSchema,
});
export type RecallResult = z.infer<typeof recallAnswer>;

export async function postRecall(id: string, answer: string, durationMs: number): Promise<RecallResult> {
  const { data } = await apiClient.post<Envelope<unknown>>(apiEndpoints.vocabulary.recall(id), { answer, surface: "web", durationMs });
  return recallAnswer.parse(data.data);
}

export async function deleteVocabulary(id: string): Promise<void> {
  await apiClient.delete(apiEndpoints.vocabulary.byId(id));
}
