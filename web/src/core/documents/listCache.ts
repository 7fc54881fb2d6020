// Document lists change in every cached page at once and are put back from a snapshot
// when the server refuses. Moving a document is one such change, shared by the home,
// its bulk bar and the editor's document menu.
import { useQueryClient, type InfiniteData, type QueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { queryKeys } from "../api/queryKeys.ts";
import { t } from "../i18n/t.ts";
import { addNotification } from "../ui/toastStore.ts";
import { bulkMoveDocuments, moveDocument, type ListParams, type ListPage } from "./documentsApi.ts";
import { documentLibraryTreeKey, documentListsKey, type DocumentListItem } from "./documentTypes.ts";
import { folderTreeKey } from "./folders.ts";

export type CachedLists = InfiniteData<ListPage, string | undefined>;
export type ListSnapshot = Array<[readonly unknown[], CachedLists | undefined]>;

/** The list parameters a cached list was fetched with (the third part of its key). */
function paramsOf(key: readonly unknown[]): ListParams {
  const params = key[2];
  return typeof params === "object" && params !== null ? (params as ListParams) : {};
}

/**
 * Stops list fetches in flight (their answers would undo the change), remembers every
 * cached page and rewrites each list's items. `change` gets the list's parameters, so a
 * list of one folder can drop what leaves it.
 */
export async function changeCachedLists(
  queryClient: QueryClient,
  change: (items: DocumentListItem[], params: ListParams) => DocumentListItem[],
): Promise<ListSnapshot> {
  await queryClient.cancelQueries({ queryKey: documentListsKey });
  const snapshot = queryClient.getQueriesData<CachedLists>({ queryKey: documentListsKey });
  for (const [key, data] of snapshot) {
    if (!data?.pages) continue;
    const params = paramsOf(key);
    queryClient.setQueryData<CachedLists>(key, { ...data, pages: data.pages.map((page) => ({ ...page, items: change(page.items, params) })) });
  }
  return snapshot;
}

export function restoreCachedLists(queryClient: QueryClient, snapshot: ListSnapshot): void {
  for (const [key, data] of snapshot) queryClient.setQueryData(key, data);
}

export function invalidateDocumentLists(queryClient: QueryClient): void {
  void queryClient.invalidateQueries({ queryKey: documentListsKey });
  void queryClient.invalidateQueries({ queryKey: queryKeys.documents.recent });
  void queryClient.invalidateQueries({ queryKey: documentLibraryTreeKey });
  void queryClient.invalidateQueries({ queryKey: folderTreeKey });
}

/** A toast titled after the failed action, with the server's message when it gave one. */
export function failureToast(title: string, error: unknown, fallback?: string): void {
  const message = error instanceof Error && error.message ? error.message : fallback;
  addNotification({ type: "error", title, message });
}

/**
 * Moves documents into the folder (null = root). Lists of a single folder drop the
 * documents that leave it; other lists only see the new `folderId`. Every list is
 * refetched once the request settles, and put back as it was when it fails.
 */
export async function moveDocuments(queryClient: QueryClient, ids: readonly string[], folderId: string | null): Promise<boolean> {
  if (ids.length === 0) return false;
  const moving = new Set(ids);
  const snapshot = await changeCachedLists(queryClient, (items, params) => {
    const scoped = params.folderId !== undefined;
    const here = params.folderId || null;
    return items.flatMap((item) => {
      if (!moving.has(item.id)) return [item];
      if (scoped && here !== folderId) return [];
      return [{ ...item, folderId }];
    });
  });
  try {
    if (ids.length === 1) await moveDocument(ids[0]!, folderId);
    else {
      const processed = await bulkMoveDocuments(ids, folderId);
      addNotification({ type: "success", title: t("home.bulk_moved_success", { count: processed }) });
    }
    return true;
  } catch (error) {
    restoreCachedLists(queryClient, snapshot);
    failureToast(t("sidebar.document_menu.move_to_folder"), error, t("sidebar.move_failed"));
    return false;
  } finally {
    invalidateDocumentLists(queryClient);
  }
}

export function useMoveDocuments(): (ids: readonly string[], folderId: string | null) => Promise<boolean> {
  const queryClient = useQueryClient();
  return useCallback((ids, folderId) => moveDocuments(queryClient, ids, folderId), [queryClient]);
}
