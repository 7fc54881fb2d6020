// The translation client every translating tool shares: one call with a single retry
// of a concurrent-update refusal, identical requests in flight sharing one call, a
// 60-second cache for the inline cards and the glossary lookup, the panel's mutation,
// the request type of a text and the length limits.
import { z } from "zod";
import { useMutation, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { apiErrorCode, isApiError } from "../../core/api/apiError.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { countWords } from "../../editor/plainTextContent.ts";

export type RequestType = "word" | "phrase" | "sentence" | "selection";

export interface TranslateRequest {
  text: string;
  /** Absent: the server detects the language. */
  source_language?: string;
  target_language: string;
  request_type: RequestType;
  include_variants?: boolean;
  include_reverse_check?: boolean;
  variants?: number;
  context?: string;
  document_id?: string;
}

const variantSchema = z.object({
  text: z.string(),
  prefixWord: z.string().nullish(),
  synonyms: z.array(z.string()).nullish().transform((v) => v ?? []),
  posTag: z.string().nullish(),
  register: z.string().nullish().transform((v) => v || "neutral"),
  confidence: z.number().nullish(),
  example: z.string().nullish(),
});
export type TranslateVariant = z.infer<typeof variantSchema>;

export const translateAnswerSchema = z.object({
  source_text: z.string().nullish(),
  detected_language: z.string().nullish().transform((v) => v || "und"),
  request_type: z.string().nullish(),
  variants: z.array(variantSchema).nullish().transform((v) => v ?? []),
  reverse_check: z
    .object({ translation_back: z.string().nullish(), matches: z.boolean().nullish(), warning: z.string().nullish() })
    .nullish(),
  from_cache: z.boolean().nullish(),
  from_memory: z.boolean().nullish(),
  glossary_hit: z.boolean().nullish(),
  model_used: z.string().nullish(),
});
export type TranslateResult = z.infer<typeof translateAnswerSchema> & {
  _meta?: { provider?: string; latency_ms?: number };
};

// ---- Limits and request type ----

export const translateCaps = {
  maxChars: 2000,
  maxWords: 350,
  /** Too long for one request, after collapsing whitespace. */
  isTooLong(text: string): boolean {
    const collapsed = text.replace(/\s+/gu, " ").trim();
    return collapsed.length > this.maxChars || countWords(collapsed) > this.maxWords;
  },
};

const SEGMENTED_SCRIPT = /[\u3040-\u30ff\u4e00-\u9fff\u0e00-\u0e7f]/u;

export function requestTypeOf(text: string): RequestType {
  const trimmed = text.trim();
  if (trimmed === "") return "word";
  const units = SEGMENTED_SCRIPT.test(trimmed) ? countWords(trimmed) : trimmed.split(/\s+/u).length;
  if (units <= 1) return "word";
  if (units <= 10) return "phrase";
  const sentences = trimmed.split(/[.!?。！？؟।\n]+/u).filter((s) => s.trim() !== "");
  return sentences.length <= 1 ? "sentence" : "selection";
}

// ---- Calls ----

export interface CallDeps {
  post(body: TranslateRequest): Promise<TranslateResult>;
  sleep(ms: number): Promise<void>;
  random(): number;
}

async function postTranslate(body: TranslateRequest): Promise<TranslateResult> {
  const { data } = await apiClient.post<Envelope<unknown>>(apiEndpoints.translate.run, body);
  const parsed = translateAnswerSchema.parse(data.data);
  const meta = data.meta as { provider?: unknown; latency_ms?: unknown } | undefined;
  return {
    ...parsed,
    ...(meta
      ? { _meta: { provider: typeof meta.provider === "string" ? meta.provider : undefined, latency_ms: typeof meta.latency_ms === "number" ? meta.latency_ms : undefined } }
      : {}),
  };
}

const browserDeps: CallDeps = {
  post: postTranslate,
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  random: Math.random,
};
let deps = browserDeps;

/** Tests replace the transport and the clock. */
export function setTranslateDeps(next: Partial<CallDeps> | null): void {
  deps = next ? { ...browserDeps, ...next } : browserDeps;
}

/** One request; a 409 "CONCURRENT_UPDATE" is sent once more after 400 to 800 ms. */
export async function translateOnce(body: TranslateRequest): Promise<TranslateResult> {
  try {
    return await deps.post(body);
  } catch (error) {
    if (!isApiError(error) || error.status !== 409 || apiErrorCode(error) !== "CONCURRENT_UPDATE") throw error;
    await deps.sleep(400 * (1 + deps.random()));
    return deps.post(body);
  }
}

/** JSON with object keys sorted at every level, so equal requests give equal text. */
export function canonicalJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(",")}]`;
  if (value && typeof value === "object") {
    const entries = Object.entries(value as Record<string, unknown>)
      .filter(([, v]) => v !== undefined)
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    return `{${entries.map(([k, v]) => `${JSON.stringify(k)}:${canonicalJson(v)}`).join(",")}}`;
  }
  return JSON.stringify(value);
}

const inFlight = new Map<string, Promise<TranslateResult>>();

/** Identical requests in flight share one call. */
export function sharedTranslate(body: TranslateRequest): Promise<TranslateResult> {
  const key = canonicalJson(body);
  const running = inFlight.get(key);
  if (running) return running;
  const call = translateOnce(body).finally(() => inFlight.delete(key));
  inFlight.set(key, call);
  return call;
}

export function translationKey(body: TranslateRequest) {
  return queryKeys.translation.cache(body.text, body.source_language ?? "und", body.target_language, body.request_type, body.context ?? "", body.variants ?? null);
}

export const TRANSLATION_FRESH_MS = 60_000;

/** Through the query cache: an answer stays fresh for 60 s; no retry. */
export function cachedTranslate(queryClient: QueryClient, body: TranslateRequest): Promise<TranslateResult> {
  return queryClient.fetchQuery({
    queryKey: translationKey(body),
    queryFn: () => sharedTranslate(body),
    staleTime: TRANSLATION_FRESH_MS,
    retry: false,
  });
}

/** The panel's mutation: a shared call whose answer also lands in the cache. */
export function useTranslation() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (body: TranslateRequest) => sharedTranslate(body),
    onSuccess: (data, body) => queryClient.setQueryData(translationKey(body), data),
  });
}
