// Time-limited access as the writer sees it coming to an end: the trial or
// deadline-pass countdown banner and the tier-boost badge and toast.
import type { AiTier } from "./plans.ts";
import { DAY_MS, parseDate } from "./quota.ts";

const HOUR_MS = 3_600_000;
export const BANNER_SNOOZE_MS = 6 * HOUR_MS;

export type BannerMode = "urgent" | "warning" | "info";

export interface TrialBannerState {
  mode: BannerMode;
  days: number;
  /** Only for urgent banners: the end is later today, or tomorrow by the calendar. */
  scope: "today" | "tomorrow" | null;
}

function calendarDays(from: Date, to: Date): number {
  const a = new Date(from.getFullYear(), from.getMonth(), from.getDate());
  const b = new Date(to.getFullYear(), to.getMonth(), to.getDate());
  return Math.round((b.getTime() - a.getTime()) / DAY_MS);
}

/** The countdown for an end time; null when it cannot be read or has passed. */
export function trialBannerState(trialEndsAt: string | null | undefined, now: number): TrialBannerState | null {
  const end = parseDate(trialEndsAt);
  if (!end || end.getTime() <= now) return null;
  const days = Math.ceil((end.getTime() - now) / DAY_MS);
  if (days <= 1) return { mode: "urgent", days, scope: calendarDays(new Date(now), end) <= 0 ? "today" : "tomorrow" };
  return { mode: days <= 3 ? "warning" : "info", days, scope: null };
}

/** One dismissal per user and end time: a new end time shows the banner again at once. */
export function bannerDismissKey(userId: string, trialEndsAt: string): string {
  return `kestro-trial-banner-dismissed-at:${encodeURIComponent(userId)}:${encodeURIComponent(trialEndsAt)}`;
}

export function bannerSnoozed(dismissedAt: string | null, now: number): boolean {
  const at = dismissedAt === null ? NaN : Number(dismissedAt);
  return Number.isFinite(at) && now - at < BANNER_SNOOZE_MS;
}

export function trialHeadlineKey(state: TrialBannerState, isPass: boolean): string {
  const prefix = isPass ? "trial_banner.pass_headline_" : "trial_banner.headline_";
  return prefix + (state.scope ?? "days");
}

export interface BoostState {
  tier: Exclude<AiTier, "fluent">;
  until: string;
  msLeft: number;
  daysLeft: number;
}

/** An active tier boost: a boosted tier and an end still ahead. */
export function activeBoost(tierBoost: string | null | undefined, tierBoostUntil: string | null | undefined, now: number): BoostState | null {
  if (tierBoost !== "smart" && tierBoost !== "native") return null;
  const end = parseDate(tierBoostUntil);
  if (!end || end.getTime() <= now) return null;
  const msLeft = end.getTime() - now;
  return { tier: tierBoost, until: tierBoostUntil as string, msLeft, daysLeft: Math.ceil(msLeft / DAY_MS) };
}

export interface TimeLeft {
  key: "billing.boost.time_now" | "billing.boost.time_hour" | "billing.boost.time_hours" | "billing.boost.time_day" | "billing.boost.time_days";
  count: number;
}

export function boostTimeLeft(msLeft: number): TimeLeft {
  if (msLeft <= 0) return { key: "billing.boost.time_now", count: 0 };
  if (msLeft <= 24 * HOUR_MS) {
    const hours = Math.ceil(msLeft / HOUR_MS);
    return { key: hours === 1 ? "billing.boost.time_hour" : "billing.boost.time_hours", count: hours };
  }
  const days = Math.ceil(msLeft / DAY_MS);
  return { key: days === 1 ? "billing.boost.time_day" : "billing.boost.time_days", count: days };
}

export interface BoostToastPlan {
  urgent: boolean;
  durationMs: number;
  timeLeft: TimeLeft;
}

/** The reminder before a boost ends: within 7 days, the last day louder and longer. */
export function boostToastPlan(boost: BoostState | null): BoostToastPlan | null {
  if (!boost || boost.msLeft > 7 * DAY_MS) return null;
  const urgent = boost.msLeft <= DAY_MS;
  return { urgent, durationMs: urgent ? 20_000 : 10_000, timeLeft: boostTimeLeft(boost.msLeft) };
}

export function boostToastSessionKey(tierBoostUntil: string): string {
  return `kestro.tierBoost.toastShown.${tierBoostUntil}`;
}
