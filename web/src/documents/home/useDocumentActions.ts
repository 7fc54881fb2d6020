// Rename, favourite and delete from the documents home. Each changes every cached list
// page at once and puts the remembered pages back when the server refuses.
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { useNavigate } from "react-router";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { t } from "../../core/i18n/t.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { documentCache } from "../../core/documents/documentCache.ts";
import { changeCachedLists, failureToast, restoreCachedLists as restore } from "../../core/documents/listCache.ts";
import { bulkDeleteDocuments, patchDocument } from "../../core/documents/documentsApi.ts";
import { documentLibraryTreeKey, documentListsKey, type DocumentListItem } from "../../core/documents/documentTypes.ts";

function changeCachedItem(queryClient: QueryClient, id: string, change: (item: DocumentListItem) => DocumentListItem) {
  return changeCachedLists(queryClient, (items) => items.map((item) => (item.id === id ? change(item) : item)));
}

export function useDocumentActions() {
  const queryClient = useQueryClient();
  const navigate = useNavigate();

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
      void queryClient.invalidateQueries({ queryKey: documentLibraryTreeKey });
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

  const remove = useCallback(
    async (doc: DocumentListItem): Promise<void> => {
      const snapshot = await changeCachedLists(queryClient, (items) => items.filter((item) => item.id !== doc.id));
      try {
        await bulkDeleteDocuments([doc.id]);
      } catch (error) {
        restore(queryClient, snapshot);
        failureToast(t("sidebar.delete_failed"), error);
        return;
      }
      const editor = editorStore.getState();
      if (editor.documentId === doc.id) {
        editor.setDocumentContext(null);
        void navigate("/documents");
      }
      addNotification({ type: "success", title: t("sidebar.document_deleted") });
      void queryClient.invalidateQueries({ queryKey: documentListsKey });
      void queryClient.invalidateQueries({ queryKey: queryKeys.documents.recent });
      void queryClient.invalidateQueries({ queryKey: documentLibraryTreeKey });
    },
    [queryClient, navigate],
  );

  return { rename, toggleFavorite, remove };
}
