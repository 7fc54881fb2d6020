// The two calls of the rewriting tools and the failure text each kind of refusal gets.
import { z } from "zod";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { apiErrorCode, isApiError } from "../../core/api/apiError.ts";
import type { Mode, Register } from "./rules.ts";

export interface ParaphraseRequest {
  text: string;
  mode: Mode;
  variants_count: number;
}

const paraphraseAnswer = z.object({
  variants: z.array(z.object({ text: z.string() })),
  partial: z.object({ processedWords: z.number(), totalWords: z.number() }).nullish(),
  _meta: z.object({ provider: z.string().nullish(), tier: z.string().nullish() }).nullish(),
});
export type ParaphraseResult = z.infer<typeof paraphraseAnswer>;

export async function postParaphrase(body: ParaphraseRequest): Promise<ParaphraseResult> {
  const { data } = await apiClient.post<Envelope<unknown>>(apiEndpoints.paraphrase, body);
  return paraphraseAnswer.parse(data.data);
}

export interface SynonymRequest {
  word: string;
  context: string;
  register?: Register;
  nativeLang?: string;
}

const synonymAnswer = z.object({
  source: z.string(),
  suggestions: z.array(
    z.object({
      word: z.string(),
      register: z.string().nullish().transform((v) => v || "neutral"),
      nuance: z.string().nullish().transform((v) => v ?? ""),
      gloss: z.string().nullish().transform((v) => v ?? ""),
    }),
  ),
  cached: z.boolean().nullish().transform((v) => v ?? false),
});
export type SynonymResult = z.infer<typeof synonymAnswer>;
export type Synonym = SynonymResult["suggestions"][number];

export async function postSynonyms(body: SynonymRequest, signal?: AbortSignal): Promise<SynonymResult> {
  const { data } = await apiClient.post<Envelope<unknown>>(apiEndpoints.synonyms, body, signal ? { signal } : undefined);
  return synonymAnswer.parse(data.data);
}

/** The catalogue key of a paraphrase failure. */
export function failureKey(error: unknown, online = typeof navigator === "undefined" || navigator.onLine): string {
  const status = isApiError(error) ? error.status : -1;
  if (status === 403 || apiErrorCode(error) === "MODE_NOT_AVAILABLE_IN_PLAN") return "paraphrase.mode_locked_title";
  if (status === 402 || status === 429) return "paraphrase.failed_quota";
  if (status >= 500) return "paraphrase.failed_vendor";
  if (!online || error instanceof TypeError || status === 0) return "paraphrase.failed_offline";
  return "paraphrase.failed";
}
