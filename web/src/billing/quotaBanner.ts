// The model of the inline "limit reached" banner of tool panels.
import type { Phrase } from "./format.ts";
import type { PaidPlan } from "./plans.ts";
import { DAY_MS, WORD_METERED, parseDate, urgencyLevel, type QuotaOverview } from "./quota.ts";
import { featureLabel, unitLabel } from "./usageSummary.ts";

const HOUR_MS = 3_600_000;

export interface QuotaBannerInput {
  overview: QuotaOverview | null | undefined;
  feature: string;
  nextPlan: PaidPlan | null;
  packOfferOpen: boolean;
  now: number;
}

export interface QuotaBannerModel {
  label: Phrase | string;
  title: Phrase;
  body: { key: string; count: number; unit: Phrase | string } | null;
  reset: Phrase | null;
  nextPlan: PaidPlan | null;
  buyWords: boolean;
}

function resetPhrase(overview: QuotaOverview, daily: boolean, featureResetAt: string | null, now: number): Phrase | null {
  const own = parseDate(featureResetAt);
  if (daily && own && own.getTime() > now) {
    const hours = Math.floor((own.getTime() - now) / HOUR_MS);
    return hours >= 1 ? { key: "quota.banner.resets_in_hours", params: { count: hours } } : { key: "quota.banner.resets_soon" };
  }
  const monthly = parseDate(overview.resetAt);
  if (!monthly || monthly.getTime() <= now) return null;
  const days = Math.ceil((monthly.getTime() - now) / DAY_MS);
  return days === 1 ? { key: "quota.banner.resets_tomorrow" } : { key: "quota.banner.resets_in_days", params: { count: days } };
}

export function quotaBannerModel(input: QuotaBannerInput): QuotaBannerModel | null {
  const { overview, feature, nextPlan } = input;
  if (!overview || urgencyLevel(overview, feature) !== "exhausted") return null;
  const wordMetered = WORD_METERED.includes(feature);
  if (!nextPlan && (!wordMetered || !input.packOfferOpen)) return null;
  const usage = overview.features[feature];
  const daily = usage?.period === "day";
  return {
    label: featureLabel(feature.startsWith("plagiarism.") ? "plagiarism" : feature),
    title: { key: daily ? "quota.banner.title_daily" : "quota.banner.title" },
    // A daily limit is spent for today, not for the month.
    body:
      usage && usage.limit !== null
        ? { key: daily ? "quota.banner.body_daily" : "quota.banner.body", count: usage.limit, unit: unitLabel(usage.unit) }
        : null,
    reset: usage ? resetPhrase(overview, daily, usage.resetAt, input.now) : null,
    nextPlan,
    buyWords: wordMetered && input.packOfferOpen,
  };
}
