// Numbers and times as the meters print them. Each returns a catalogue reference or
// plain digits, so the texts stay in the catalogues.
import type { TextRef } from "./upgradeView.ts";

const HOUR_MS = 3_600_000;
const MINUTE_MS = 60_000;
const DAY_MS = 86_400_000;

/** 2000 -> "2k", 2500 -> "2.5k", 1,200,000 -> "1.2M"; below 1,000 as it is. */
export function compactNumber(value: number): string {
  const n = Math.max(0, Math.round(value));
  const scaled = (unit: number, suffix: string) => `${String(Math.round((n / unit) * 10) / 10)}${suffix}`;
  if (n >= 1_000_000) return scaled(1_000_000, "M");
  if (n >= 1_000) return scaled(1_000, "k");
  return String(n);
}

/** A catalogue text with plain values filled in by the caller's `t`. */
export interface Phrase {
  key: string;
  params?: Record<string, string | number>;
}

/** "3d 4h", "5h 20m", "45m" until `at`; "Resets today" once due. */
export function resetCountdown(at: Date | null, now: number): Phrase | null {
  if (!at) return null;
  const left = at.getTime() - now;
  if (left <= 0) return { key: "quota.reset.today" };
  const days = Math.floor(left / DAY_MS);
  const hours = Math.floor((left % DAY_MS) / HOUR_MS);
  const minutes = Math.floor((left % HOUR_MS) / MINUTE_MS);
  let time: string;
  if (days > 0) time = hours > 0 ? `${days}d ${hours}h` : `${days}d`;
  else if (hours > 0) time = `${hours}h ${minutes}m`;
  else time = `${Math.max(1, minutes)}m`;
  return { key: "quota.reset.countdown", params: { time } };
}

/** Whole hours ("5h") or, under an hour, minutes ("40m", at least 1). */
export function shortTimeLeft(at: Date, now: number): string {
  const left = Math.max(0, at.getTime() - now);
  if (left >= HOUR_MS) return `${Math.floor(left / HOUR_MS)}h`;
  return `${Math.max(1, Math.ceil(left / MINUTE_MS))}m`;
}

/** The sidebar's reset hint from whole days until the reset. */
export function resetHint(days: number | null, resetAt: Date | null, language: string): Phrase | null {
  if (days === null || !resetAt) return null;
  if (days <= 0) return { key: "quota.reset.today" };
  if (days === 1) return { key: "quota.reset.tomorrow" };
  if (days <= 7) return { key: "quota.reset.in_days", params: { n: days } };
  return { key: "quota.reset.on_date", params: { date: monthDay(resetAt, language) } };
}

export function monthDay(date: Date, language: string): string {
  return new Intl.DateTimeFormat(language, { month: "short", day: "numeric" }).format(date);
}

export function shortDate(date: Date, language: string): string {
  return new Intl.DateTimeFormat(language, { year: "numeric", month: "short", day: "numeric" }).format(date);
}

/** US dollars with up to two decimals: 5 -> "$5", 4.99 -> "$4.99". */
export function usd(amount: number): string {
  return `$${Number.isInteger(amount) ? String(amount) : amount.toFixed(2)}`;
}

/** The text of a reference (placeholders given as values or as catalogue keys); a plain string as it is. */
export function textOf(t: (key: string, params?: Record<string, string | number>) => string, ref: TextRef | Phrase | string): string {
  if (typeof ref === "string") return ref;
  if ("keyParams" in ref && ref.keyParams) {
    const params: Record<string, string> = {};
    for (const [name, key] of Object.entries(ref.keyParams)) params[name] = t(key);
    return t(ref.key, params);
  }
  return t(ref.key, "params" in ref ? ref.params : undefined);
}
