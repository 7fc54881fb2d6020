// Rename and favourite from the documents home. Both change every cached list page at
// once and put the remembered pages back when the server refuses.
import { useQueryClient, type InfiniteData, type QueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { t } from "../../core/i18n/t.ts";
import { addNotification } from "../../core/ui/uiStore.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { documentCache } from "../documentCache.ts";
import { patchDocument, type ListPage } from "../documentsApi.ts";
import { documentListsKey, type DocumentListItem } from "../documentTypes.ts";

type Lists = InfiniteData<ListPage, string | undefined>;
type Snapshot = Array<[readonly unknown[], Lists | undefined]>;

async function changeCachedItem(
  queryClient: QueryClient,
  id: string,
  change: (item: DocumentListItem) => DocumentListItem,
): Promise<Snapshot> {
  await queryClient.cancelQueries({ queryKey: documentListsKey });
  const snapshot = queryClient.getQueriesData<Lists>({ queryKey: documentListsKey });
  for (const [key, data] of snapshot) {
    if (!data?.pages) continue;
    queryClient.setQueryData<Lists>(key, {
      ...data,
      pages: data.pages.map((page) => ({ ...page, items: page.items.map((item) => (item.id === id ? change(item) : item)) })),
    });
  }
  return snapshot;
}

function restore(queryClient: QueryClient, snapshot: Snapshot) {
  for (const [key, data] of snapshot) queryClient.setQueryData(key, data);
}

function failureToast(title: string, error: unknown) {
  addNotification({ type: "error", title, message: error instanceof Error && error.message ? error.message : undefined });
}

export function useDocumentActions() {
  const queryClient = useQueryClient();

  /** Sends the trimmed title when it is non-empty and differs; answers whether a request was made. */
  const rename = useCallback(
    async (doc: DocumentListItem, draft: string): Promise<boolean> => {
      const title = draft.trim();
      if (!title || title === doc.title) return false;
      const snapshot = await changeCachedItem(queryClient, doc.id, (item) => ({ ...item, title }));
      try {
        const saved = await patchDocument(doc.id, { title, source: "rename" });
        await documentCache.merge(queryClient, saved);
        const editor = editorStore.getState();
        if (editor.documentId === doc.id) editor.setDocumentMeta({ title: saved.title });
      } catch (error) {
        restore(queryClient, snapshot);
        failureToast(t("home.rename_failed"), error);
        return true;
      }
      void queryClient.invalidateQueries({ queryKey: documentListsKey });
      void queryClient.invalidateQueries({ queryKey: queryKeys.documents.recent });
      void queryClient.invalidateQueries({ queryKey: queryKeys.documents.detail(doc.id) });
      void queryClient.invalidateQueries({ queryKey: ["library", "tree"] });
      return true;
    },
    [queryClient],
  );

  const toggleFavorite = useCallback(
    async (doc: DocumentListItem): Promise<void> => {
      const isFavorite = !doc.isFavorite;
      const snapshot = await changeCachedItem(queryClient, doc.id, (item) => ({ ...item, isFavorite }));
      try {
        const saved = await patchDocument(doc.id, { isFavorite });
        await documentCache.merge(queryClient, saved);
      } catch (error) {
        restore(queryClient, snapshot);
        failureToast(t("home.favorite_failed"), error);
        return;
      }
      addNotification({ type: "success", title: t(isFavorite ? "sidebar.favorite_added" : "sidebar.favorite_removed") });
      void queryClient.invalidateQueries({ queryKey: documentListsKey });
    },
    [queryClient],
  );

  return { rename, toggleFavorite };
}
