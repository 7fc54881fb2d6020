// Server calls of the plans and quotas area, each answer checked at the edge.
import { z } from "zod";
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { parseQuotaOverview, type QuotaOverview } from "./quota.ts";

export async function fetchQuotaOverview(): Promise<QuotaOverview> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.quota.status);
  return parseQuotaOverview(res.data?.data);
}

const money = z.number().finite().nonnegative();

const wordPackSchema = z.object({
  id: z.string().min(1),
  words: z.number().int().positive(),
  priceUsd: money,
  available: z.boolean().catch(false),
});
export type WordPack = z.output<typeof wordPackSchema>;

export interface WordPackOffer {
  enabled: boolean;
  packs: WordPack[];
  ttlDays: number | null;
}

function listOf<T>(schema: z.ZodType<T>, value: unknown): T[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((item) => {
    const parsed = schema.safeParse(item);
    return parsed.success ? [parsed.data] : [];
  });
}

function record(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

export function parseWordPackOffer(answer: unknown): WordPackOffer {
  const raw = record(answer);
  const ttl = raw.ttlDays;
  return {
    enabled: raw.enabled === true,
    packs: listOf(wordPackSchema, raw.packs),
    ttlDays: typeof ttl === "number" && Number.isFinite(ttl) && ttl > 0 ? ttl : null,
  };
}

export async function fetchWordPackOffer(): Promise<WordPackOffer> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.billing.wordPacks);
  return parseWordPackOffer(res.data?.data);
}

const passSchema = z.object({
  id: z.string().min(1),
  days: z.number().int().positive(),
  priceUsd: money,
  available: z.boolean().catch(false),
});
export type DeadlinePass = z.output<typeof passSchema>;

export async function fetchDeadlinePasses(): Promise<DeadlinePass[]> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.billing.deadlinePass);
  return listOf(passSchema, record(res.data?.data).passes);
}

export async function fetchTrialAvailability(): Promise<boolean> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.billing.trialAnswer);
  return record(res.data?.data).available === true;
}

export async function submitTrialAnswer(answer: string, trigger: string): Promise<void> {
  await apiClient.post(apiEndpoints.billing.trialAnswer, { answer, trigger });
}

export async function postOfferView(body: { surface: string; context?: string; feature?: string }): Promise<void> {
  await apiClient.post(apiEndpoints.billing.offerView, body);
}
