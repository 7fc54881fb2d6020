// The quota overview the server answers at "/v1/quota", checked at the edge, and the
// rules every metered tool shares: may it run, how close is a limit, which feature
// is the tightest. Pure functions of the overview.
import { z } from "zod";

export const QUOTA_FEATURES = [
  "translate",
  "rewrite",
  "grammar",
  "synonyms",
  "autocomplete",
  "autocomplete.suggestions",
  "cowriter",
  "draft.generate",
  "review.peer",
  "research.ask",
  "research.web",
  "research.deep",
  "research.ingest",
  "plagiarism",
  "plagiarism.preview",
  "plagiarism.scan",
  "aidetect",
  "citation",
  "certificate",
  "documents",
] as const;
export type QuotaFeature = (typeof QUOTA_FEATURES)[number];

/** Features whose exhaustion opens the word-pack wall: purchased words top them up. */
export const WORD_METERED: readonly string[] = ["translate", "rewrite", "grammar", "aidetect"];
/** Never shown to anyone, whatever the server sends. */
const HIDDEN_FEATURES = ["export"];

const number = z.number().finite();
const optionalText = z.string().nullable().optional().transform((v) => v ?? null);

const usageSchema = z.object({
  used: number.catch(0),
  limit: number.nullable().optional().transform((v) => v ?? null),
  unit: z.string().catch(""),
  period: z.enum(["day", "month"]).optional().catch(undefined).transform((v) => v ?? "month"),
  resetAt: optionalText,
  allowance: number.nullable().optional().catch(undefined).transform((v) => v ?? null),
  creditWords: number.nullable().optional().catch(undefined).transform((v) => v ?? null),
});
export type FeatureUsage = z.output<typeof usageSchema>;

const lotSchema = z.object({
  id: z.string(),
  words: number,
  purchasedWords: number.catch(0),
  source: z.string().catch("purchase"),
  expiresAt: optionalText,
});
export type WordCreditLot = z.output<typeof lotSchema>;

export interface QuotaOverview {
  resetAt: string | null;
  meteringSuspended: boolean;
  wordCreditBalance: number;
  wordCreditLots: WordCreditLot[];
  features: Record<string, FeatureUsage>;
}

function record(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/** Reads an answer field by field: a damaged feature or lot is left out, not the whole view. */
export function parseQuotaOverview(answer: unknown): QuotaOverview {
  const raw = record(answer);
  const features: Record<string, FeatureUsage> = {};
  for (const [id, value] of Object.entries(record(raw.features))) {
    if (HIDDEN_FEATURES.includes(id)) continue;
    const parsed = usageSchema.safeParse(value);
    if (parsed.success) features[id] = parsed.data;
  }
  const lots = Array.isArray(raw.wordCreditLots)
    ? raw.wordCreditLots.flatMap((lot) => {
        const parsed = lotSchema.safeParse(lot);
        return parsed.success ? [parsed.data] : [];
      })
    : [];
  const balance = typeof raw.wordCreditBalance === "number" && Number.isFinite(raw.wordCreditBalance) ? raw.wordCreditBalance : 0;
  return {
    resetAt: typeof raw.resetAt === "string" ? raw.resetAt : null,
    meteringSuspended: raw.meteringSuspended === true,
    wordCreditBalance: Math.max(0, balance),
    wordCreditLots: lots,
    features,
  };
}

/**
 * May `amount` more of `feature` be used? Until the overview has loaded the server's
 * refusal decides, so the answer is yes; likewise while metering is suspended and for
 * features without a limit. Purchased words count on top of the plan's limit.
 */
export function canUseIn(overview: QuotaOverview | null | undefined, feature: string, amount = 1): boolean {
  if (!overview || overview.meteringSuspended) return true;
  const usage = overview.features[feature];
  if (!usage || usage.limit === null) return true;
  if (usage.limit <= 0) return false;
  return usage.used + amount <= usage.limit + (usage.creditWords ?? 0);
}

/** 0 for an absent or unlimited feature, 1 for a feature not in the plan, else used / limit capped at 1. */
export function usageRatio(overview: QuotaOverview | null | undefined, feature: string): number {
  const usage = overview?.features[feature];
  if (!usage || usage.limit === null) return 0;
  if (usage.limit <= 0) return 1;
  return Math.min(Math.max(usage.used, 0) / usage.limit, 1);
}

export type Urgency = "quiet" | "notice" | "warning" | "urgent" | "exhausted";

export function urgencyOfRatio(ratio: number): Urgency {
  if (ratio >= 1) return "exhausted";
  if (ratio >= 0.95) return "urgent";
  if (ratio >= 0.8) return "warning";
  if (ratio >= 0.5) return "notice";
  return "quiet";
}

export function urgencyLevel(overview: QuotaOverview | null | undefined, feature: string): Urgency {
  return urgencyOfRatio(usageRatio(overview, feature));
}

/**
 * The feature nearest its limit. Features not in the plan (limit 0) are left out: they
 * are locked, not running low, and would otherwise always win.
 */
export function mostConstrained(overview: QuotaOverview | null | undefined): { id: string; usage: FeatureUsage } | null {
  let best: { id: string; usage: FeatureUsage; ratio: number } | null = null;
  for (const [id, usage] of Object.entries(overview?.features ?? {})) {
    if (usage.limit === null || usage.limit <= 0) continue;
    const ratio = usage.used / usage.limit;
    if (!best || ratio > best.ratio) best = { id, usage, ratio };
  }
  return best ? { id: best.id, usage: best.usage } : null;
}

export function parseDate(value: string | null | undefined): Date | null {
  if (!value) return null;
  const at = Date.parse(value);
  return Number.isFinite(at) ? new Date(at) : null;
}

export const DAY_MS = 86_400_000;

/** Whole days left until the reset, rounded up; null without a reset time. */
export function daysUntil(resetAt: string | null | undefined, now: number): number | null {
  const at = parseDate(resetAt);
  return at ? Math.ceil((at.getTime() - now) / DAY_MS) : null;
}

/** For tool panels: locked out of the plan, used up, or neither. */
export function featureState(usage: FeatureUsage | undefined): "unavailable" | "exhausted" | null {
  if (!usage || usage.limit === null) return null;
  if (usage.limit <= 0) return "unavailable";
  return usage.used >= usage.limit ? "exhausted" : null;
}

export function shareTone(share: number): "high" | "medium" | "low" {
  if (share >= 0.6) return "high";
  if (share >= 0.3) return "medium";
  return "low";
}

/** A lane's allowance: `allowance` when given, else the limit; null when unlimited. */
export function allowanceOf(usage: FeatureUsage): number | null {
  return usage.allowance ?? usage.limit;
}

export interface WordCredits {
  balance: number;
  lots: WordCreditLot[];
  available: boolean;
  total: number;
  spent: number;
  nextExpiry: string | null;
  daysToExpiry: number | null;
  expiringSoon: boolean;
  lowBalance: boolean;
}

/** The purchased-word ledger as the meters and the billing page show it. */
export function wordCredits(overview: QuotaOverview | null | undefined, now: number): WordCredits {
  const balance = overview?.wordCreditBalance ?? 0;
  const lots = overview?.wordCreditLots ?? [];
  const total = lots.reduce((sum, lot) => sum + Math.max(lot.words, lot.purchasedWords), 0);
  const nextExpiry = lots[0]?.expiresAt ?? null;
  const expiryAt = parseDate(nextExpiry);
  const daysToExpiry = expiryAt ? Math.max(0, Math.ceil((expiryAt.getTime() - now) / DAY_MS)) : null;
  let lanes = 0;
  for (const id of ["translate", "rewrite", "grammar"]) {
    const usage = overview?.features[id];
    const allowance = usage ? allowanceOf(usage) : null;
    if (allowance !== null && allowance > 0) lanes += allowance;
  }
  return {
    balance,
    lots,
    available: balance > 0,
    total,
    spent: Math.max(0, total - balance),
    nextExpiry,
    daysToExpiry,
    expiringSoon: balance > 0 && daysToExpiry !== null && daysToExpiry <= 7,
    lowBalance: balance > 0 && lanes > 0 && balance < lanes * 0.1,
  };
}
