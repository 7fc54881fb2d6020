// The history view's filtering and ordering of conversations. The server answers the
// search, pinned-only and archived filters; where a chat lives and the order are local.
import type { CowriterSession } from "../sessions.ts";

export interface HistoryFilters {
  scope: "all" | "documents" | "library";
}

export type HistorySort = "updated" | "created" | "title";

export function filterHistory(sessions: readonly CowriterSession[], filters: HistoryFilters, sort: HistorySort, untitled: string): CowriterSession[] {
  const kept = sessions.filter((s) => (filters.scope === "documents" ? s.documentId !== null : filters.scope === "library" ? s.documentId === null : true));
  if (sort === "created") return [...kept].sort((a, b) => b.createdAt.localeCompare(a.createdAt));
  if (sort === "title") {
    const title = (s: CowriterSession) => s.title.trim() || untitled;
    return [...kept].sort((a, b) => title(a).localeCompare(title(b), undefined, { sensitivity: "base" }));
  }
  return kept;
}

export function historyCounts(sessions: readonly CowriterSession[]) {
  return {
    all: sessions.length,
    documents: sessions.filter((s) => s.documentId !== null).length,
    library: sessions.filter((s) => s.documentId === null).length,
    pinned: sessions.filter((s) => s.pinned).length,
  };
}
