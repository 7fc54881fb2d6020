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

export type Scope = "all" | "favorites" | "trash";
export type DateRange = "any" | "today" | "week" | "month";

export interface HomeState {
  search: string;
  sort: SortField;
  order: SortOrder;
  /** The open folder; null at the root. */
  folderId: string | null;
  scope: Scope;
  sharedOnly: boolean;
  dateRange: DateRange;
  showFolders: boolean;
  showDocuments: boolean;
}

const DATE_RANGES: readonly string[] = ["today", "week", "month"];
/** Days before today at whose local midnight each range starts. */
const RANGE_DAYS: Record<Exclude<DateRange, "any">, number> = { today: 0, week: 6, month: 29 };

/** Reads the page state from the query; unknown values fall back to the defaults. */
export function readHomeState(query: URLSearchParams): HomeState {
  const sort = query.get("sort");
  const order = query.get("order");
  const filter = query.get("filter");
  const dateRange = query.get("dateRange");
  return {
    search: query.get("search") ?? "",
    sort: sort && SORT_FIELDS.includes(sort) ? (sort as SortField) : "updatedAt",
    order: order === "asc" ? "asc" : "desc",
    folderId: query.get("folderId") || null,
    scope: filter === "favorites" || filter === "trash" ? filter : "all",
    sharedOnly: query.get("sharedOnly") === "true",
    dateRange: dateRange && DATE_RANGES.includes(dateRange) ? (dateRange as DateRange) : "any",
    showFolders: query.get("showFolders") !== "false",
    showDocuments: query.get("showDocuments") !== "false",
  };
}

/** Folders are listed in the "all" scope while they are shown. */
export function foldersListed(state: HomeState): boolean {
  return state.scope === "all" && state.showFolders;
}

/**
 * Whether the list is one folder's (the open one, or the root): only while folders
 * are listed and nothing is searched. A search, another scope or hidden folders list
 * across every folder; otherwise a document in a folder would show both in its folder
 * and at the root.
 */
export function listsOneFolder(state: HomeState): boolean {
  return foldersListed(state) && state.search.trim() === "";
}

/** Local midnight `days` days before `now`; calendar arithmetic, so a DST change does not shift it. */
export function localMidnight(now: Date, days: number): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - days);
}

/**
 * The list query for a page state: every parameter that changes the answer, so it can
 * key the cache. A date range sends only its start: it runs up to now, and a start
 * that changes once a day keeps the key stable while the page is open.
 */
export function listParamsOf(state: HomeState, now: Date = new Date()): ListParams {
  const params: ListParams = { sort: state.sort, order: state.order, limit: PAGE_SIZE };
  const search = state.search.trim();
  if (search) params.search = search;
  if (listsOneFolder(state)) params.folderId = state.folderId;
  if (state.scope === "favorites") params.isFavorite = true;
  if (state.scope === "trash") params.deletedOnly = true;
  if (state.sharedOnly) params.sharedOnly = true;
  if (state.dateRange !== "any") params.dateFrom = localMidnight(now, RANGE_DAYS[state.dateRange]).toISOString();
  return params;
}

/** Filters that differ from the defaults: scope, shared only, date, hidden documents, hidden folders. */
export function activeFilterCount(state: HomeState): number {
  return [state.scope !== "all", state.sharedOnly, state.dateRange !== "any", !state.showDocuments, !state.showFolders].filter(Boolean).length;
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
