// Times as the writer reads them: an absolute medium date with a short time in the
// interface language, and a relative one ("just now", "5 minutes ago", "yesterday").
import { t } from "../../core/i18n/t.ts";
import type { InterfaceLanguage } from "../../core/i18n/languages.ts";

const LOCALES: Record<InterfaceLanguage, string> = { en: "en", ru: "ru", uk: "uk", zh: "zh-CN", es: "es" };

function parse(value: string | number | Date | null | undefined): Date | null {
  if (value === null || value === undefined || value === "") return null;
  const date = value instanceof Date ? value : new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function absoluteTime(value: string | number | Date | null | undefined, language: InterfaceLanguage): string {
  const date = parse(value);
  if (!date) return "—";
  return new Intl.DateTimeFormat(LOCALES[language], { dateStyle: "medium", timeStyle: "short" }).format(date);
}

/** Short month, day, year and hour:minute (the inspector's details). */
export function shortDateTime(value: string | number | Date | null | undefined, language: InterfaceLanguage): string {
  const date = parse(value);
  if (!date) return "—";
  return new Intl.DateTimeFormat(LOCALES[language], { month: "short", day: "numeric", year: "numeric", hour: "2-digit", minute: "2-digit" }).format(date);
}

export function relativeTime(value: string | number | Date | null | undefined, language: InterfaceLanguage, now = Date.now()): string {
  const date = parse(value);
  if (!date) return "—";
  const seconds = (now - date.getTime()) / 1000;
  if (Math.abs(seconds) < 45) return t("editor.document_status.just_now");
  const format = new Intl.RelativeTimeFormat(LOCALES[language], { numeric: "auto" });
  const minutes = Math.round(seconds / 60);
  if (Math.abs(minutes) < 60) return format.format(-Math.max(1, minutes), "minute");
  const hours = Math.round(seconds / 3600);
  if (Math.abs(hours) < 24) return format.format(-hours, "hour");
  const days = Math.round(seconds / 86400);
  if (Math.abs(days) < 14) return format.format(-days, "day");
  return new Intl.DateTimeFormat(LOCALES[language], { dateStyle: "medium" }).format(date);
}
