// The suggestion call. The answer is validated here once; the cite spans are checked
// against the suggestion they point into, so a bad span can never cut the text wrongly.
import { z } from "zod";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import type { ClientHint } from "../nativeLanguage/l1Client.ts";
import type { Evidence } from "../detector/index.ts";

export interface SuggestionRequest {
  documentId: string;
  prefix: string;
  suffix: string;
  language?: string;
  docMeta?: string;
  mode: "bilingual" | "continue";
  fragment?: string;
  fragmentLanguage?: string;
  fragmentConfidence?: number;
  fragmentEvidence?: Evidence[];
  client_hint?: ClientHint;
  cite: "library" | "off";
}

const citeSpanSchema = z.object({
  start: z.number().int().nonnegative(),
  end: z.number().int().positive(),
  sourceId: z.string().min(1),
  label: z.string().min(1),
  title: z.string().default(""),
  page: z.number().int().positive().nullable().optional(),
});
export type CiteSpan = z.infer<typeof citeSpanSchema>;

const answerSchema = z.object({
  suggestion: z.string().nullable().optional(),
  citations: z.array(citeSpanSchema).nullable().optional(),
  replacesTail: z.boolean().optional(),
  reason: z.string().nullable().optional(),
  upgradeOffer: z.boolean().optional(),
  cached: z.boolean().optional(),
  l1Hints: z.boolean().optional(),
});

export interface SuggestionAnswer {
  suggestion: string;
  citations: CiteSpan[];
  replacesTail: boolean;
  reason: string | null;
  upgradeOffer: boolean;
  cached: boolean;
  l1Hints: boolean;
}

/** Cite spans in order, inside the text, not overlapping; anything else is dropped. */
export function validCites(text: string, cites: readonly CiteSpan[]): CiteSpan[] {
  const sorted = [...cites].sort((a, b) => a.start - b.start);
  const kept: CiteSpan[] = [];
  let reached = 0;
  for (const cite of sorted) {
    if (cite.start < reached || cite.end <= cite.start || cite.end > text.length) continue;
    kept.push(cite);
    reached = cite.end;
  }
  return kept;
}

export async function requestSuggestion(body: SuggestionRequest, signal: AbortSignal): Promise<SuggestionAnswer> {
  const { data } = await apiClient.post<Envelope<unknown>>(apiEndpoints.autocomplete.suggest, body, { signal, timeout: 15_000 });
  const answer = answerSchema.parse(data.data ?? {});
  const suggestion = answer.suggestion ?? "";
  return {
    suggestion,
    citations: validCites(suggestion, answer.citations ?? []),
    replacesTail: answer.replacesTail === true,
    reason: answer.reason ?? null,
    upgradeOffer: answer.upgradeOffer === true,
    cached: answer.cached === true,
    l1Hints: answer.l1Hints === true,
  };
}
