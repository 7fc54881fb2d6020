// Page state of the documents home that lives in the URL, and the texts of a row's
// meta line.
import type { ListParams } from "../../core/documents/documentsApi.ts";

export const PAGE_SIZE = 50;
export const SEARCH_DEBOUNCE_MS = 250;
/** How close (px) the sentinel below the list may come to the scroll edge before the next page loads. */
export const NEXT_PAGE_MARGIN_PX = 220;

export type SortField = "updatedAt" | "title" | "createdAt";
export type SortOrder = "asc" | "desc";

export interface SortOption {
  id: string;
  labelKey: string;
  sort: SortField;
  order: SortOrder;
}

export const SORT_OPTIONS: readonly SortOption[] = [
  { id: "newest", labelKey: "home.sort.newest", sort: "updatedAt", order: "desc" },
  { id: "oldest", labelKey: "home.sort.oldest", sort: "updatedAt", order: "asc" },
  { id: "title_asc", labelKey: "home.sort.title_asc", sort: "title", order: "asc" },
  { id: "title_desc", labelKey: "home.sort.title_desc", sort: "title", order: "desc" },
  { id: "created_desc", labelKey: "home.sort.created_desc", sort: "createdAt", order: "desc" },
];

const SORT_FIELDS: readonly string[] = ["updatedAt", "title", "createdAt"];

export interface HomeState {
  search: string;
  sort: SortField;
  order: SortOrder;
}

/** Reads the page state from the query; unknown values fall back to the defaults. */
export function readHomeState(query: URLSearchParams): HomeState {
  const sort = query.get("sort");
  const order = query.get("order");
  return {
    search: query.get("search") ?? "",
    sort: sort && SORT_FIELDS.includes(sort) ? (sort as SortField) : "updatedAt",
    order: order === "asc" ? "asc" : "desc",
  };
}

/** The list query for a page state: every parameter that changes the answer, so it can key the cache. */
export function listParamsOf(state: HomeState): ListParams {
  const params: ListParams = { sort: state.sort, order: state.order, limit: PAGE_SIZE };
  const search = state.search.trim();
  if (search) params.search = search;
  return params;
}

export function sortOptionOf(state: HomeState): SortOption | undefined {
  return SORT_OPTIONS.find((o) => o.sort === state.sort && o.order === state.order);
}

/** A copy of the query with `key` set, or removed when the value is empty or the default. */
export function withParam(query: URLSearchParams, key: string, value: string | null): URLSearchParams {
  const next = new URLSearchParams(query);
  if (value === null || value === "") next.delete(key);
  else next.set(key, value);
  return next;
}

const RELATIVE_STEPS: ReadonlyArray<[Intl.RelativeTimeFormatUnit, number]> = [
  ["second", 60],
  ["minute", 60],
  ["hour", 24],
  ["day", 7],
  ["week", 4.345],
  ["month", 12],
  ["year", Number.POSITIVE_INFINITY],
];

/** "5 minutes ago", "yesterday", "in 2 days": the largest unit that fits. */
export function relativeTime(from: Date, now: Date, language: string): string {
  const format = new Intl.RelativeTimeFormat(language, { numeric: "auto" });
  let amount = (from.getTime() - now.getTime()) / 1000;
  for (const [unit, size] of RELATIVE_STEPS) {
    if (Math.abs(amount) < size) return format.format(Math.round(amount), unit);
    amount /= size;
  }
  return format.format(Math.round(amount), "year");
}

export interface RowMeta {
  created: string;
  /** Relative time of the last edit; null when it falls on the creation date as formatted. */
  edited: string | null;
  /** Null for a document without words. */
  words: number | null;
}

export function rowMeta(
  doc: { createdAt: string; updatedAt: string; wordCount: number },
  now: Date,
  language: string,
): RowMeta {
  const dates = new Intl.DateTimeFormat(language, { dateStyle: "medium" });
  const createdAt = new Date(doc.createdAt);
  const updatedAt = new Date(doc.updatedAt);
  const created = Number.isNaN(createdAt.getTime()) ? "" : dates.format(createdAt);
  const updated = Number.isNaN(updatedAt.getTime()) ? created : dates.format(updatedAt);
  return {
    created,
    edited: updated !== created ? relativeTime(updatedAt, now, language) : null,
    words: doc.wordCount > 0 ? doc.wordCount : null,
  };
}
