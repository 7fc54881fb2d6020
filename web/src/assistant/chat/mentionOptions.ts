// What the composer's add menu offers to mention: the writer's documents (a search of
// at least two characters, else the recent ones) and the PDFs of the library, which
// are re-read while any of them is still being read in.
import { useQuery } from "@tanstack/react-query";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { recentDocuments, searchDocuments } from "../../core/documents/documentsApi.ts";
import { useDebounced } from "../../core/ui/useDebounced.ts";
import { isAnswerable, listSources, sourcesKey, type ResearchSource } from "../../research/index.ts";
import type { MentionItem } from "./chatRequests.ts";

export const MENTION_LIST_MAX = 6;
export const MENTION_SEARCH_DELAY_MS = 200;
const DOCUMENTS_FRESH_MS = 30_000;
const SOURCES_REREAD_MS = 2_500;

export interface MentionOption {
  item: MentionItem;
  /** Why it cannot be mentioned (a catalogue key), or null. */
  unavailableKey: string | null;
}

const SOURCE_STATUS_KEY: Record<string, string> = {
  pending: "cowriter.card.list.status.queued",
  processing: "cowriter.card.list.status.indexing",
  unindexed: "cowriter.card.list.status.not_indexed",
  failed: "cowriter.card.list.status.failed",
};

/** A library source as a PDF to mention: only sources whose text was read in can be asked about. */
export function pdfOption(source: Pick<ResearchSource, "id" | "title" | "status">): MentionOption {
  return {
    item: { kind: "pdf", id: source.id, ...(source.title.trim() ? { title: source.title } : {}) },
    unavailableKey: isAnswerable(source) ? null : (SOURCE_STATUS_KEY[source.status] ?? "cowriter.card.list.status.failed"),
  };
}

export function useMentionOptions(query: string, open: boolean) {
  const q = useDebounced(query.trim(), MENTION_SEARCH_DELAY_MS);
  const searching = q.length >= 2;
  const documents = useQuery({
    queryKey: searching ? [...queryKeys.documents.search(q), "mention"] : queryKeys.documents.recent,
    queryFn: ({ signal }) => (searching ? searchDocuments(q, MENTION_LIST_MAX, signal) : recentDocuments()),
    enabled: open,
    staleTime: DOCUMENTS_FRESH_MS,
  });
  const sources = useQuery({
    queryKey: sourcesKey({}),
    queryFn: ({ signal }) => listSources({}, signal),
    enabled: open,
    refetchInterval: (query) => (query.state.data?.some((s) => s.status === "pending" || s.status === "processing") ? SOURCES_REREAD_MS : false),
  });
  const needle = q.toLowerCase();
  const docOptions: MentionOption[] = (documents.data ?? [])
    .slice(0, MENTION_LIST_MAX)
    .map((d) => ({ item: { kind: "document", id: d.id, ...(d.title.trim() ? { title: d.title } : {}) }, unavailableKey: null }));
  const pdfOptions = (sources.data ?? [])
    .filter((s) => needle === "" || s.title.toLowerCase().includes(needle))
    .slice(0, MENTION_LIST_MAX)
    .map(pdfOption);
  return { documents: docOptions, pdfs: pdfOptions, loading: documents.isLoading || sources.isLoading };
}
