// How long ago a chat was last touched, as the history lists say it: seconds, minutes,
// hours, then days up to 29 of them, then the date itself.
import type { QueryClient } from "@tanstack/react-query";

export interface RelativeTime {
  key: "seconds" | "minutes" | "hours" | "days" | null;
  n: number;
}

export function relativeTime(iso: string, now: number): RelativeTime {
  const at = Date.parse(iso);
  if (!Number.isFinite(at)) return { key: null, n: 0 };
  const s = Math.max(0, Math.floor((now - at) / 1000));
  if (s < 60) return { key: "seconds", n: s };
  if (s < 3600) return { key: "minutes", n: Math.floor(s / 60) };
  if (s < 86_400) return { key: "hours", n: Math.floor(s / 3600) };
  const days = Math.floor(s / 86_400);
  return days <= 29 ? { key: "days", n: days } : { key: null, n: 0 };
}

type T = (key: string, vars?: Record<string, string | number>) => string;

export function relativeTimeText(iso: string, now: number, t: T, locale?: string): string {
  const r = relativeTime(iso, now);
  if (r.key) return t(`cowriter.history.rel.${r.key}`, { n: r.n });
  const at = Date.parse(iso);
  return Number.isFinite(at) ? new Date(at).toLocaleDateString(locale) : "";
}

/** A document's title from any document list already in the cache (none is fetched for it). */
export function cachedDocumentTitle(queryClient: QueryClient, id: string): string | undefined {
  for (const [, data] of queryClient.getQueriesData<unknown>({ queryKey: ["documents"] })) {
    const found = findTitle(data, id, 0);
    if (found) return found;
  }
  return undefined;
}

function findTitle(data: unknown, id: string, depth: number): string | undefined {
  if (depth > 3 || data === null || typeof data !== "object") return undefined;
  if (Array.isArray(data)) {
    for (const item of data) {
      const hit = findTitle(item, id, depth + 1);
      if (hit) return hit;
    }
    return undefined;
  }
  const record = data as Record<string, unknown>;
  if (record.id === id && typeof record.title === "string" && record.title.trim()) return record.title;
  for (const key of ["data", "documents", "items", "pages"]) {
    const hit = findTitle(record[key], id, depth + 1);
    if (hit) return hit;
  }
  return undefined;
}
