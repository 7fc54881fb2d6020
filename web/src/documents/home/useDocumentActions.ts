// Rename, favourite, delete, restore and empty the trash from the documents home. Each changes every cached list
// page at once and puts the remembered pages back when the server refuses.
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { useNavigate } from "react-router";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { t } from "../../core/i18n/t.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { tabIdOf, workspaceTabsStore } from "../../editor/workspace/workspaceTabsStore.ts";
import { documentCache } from "../../core/documents/documentCache.ts";
import { changeCachedLists, failureToast, invalidateDocumentLists, restoreCachedLists as restore } from "../../core/documents/listCache.ts";
import {
  bulkDeleteDocuments,
  bulkDeletePermanently,
  bulkRestoreDocuments,
  emptyTrash,
  patchDocument,
} from "../../core/documents/documentsApi.ts";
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

  /** Leaves the editor for the home when the open document is among `ids`. */
  const leaveIfOpen = useCallback(
    (ids: readonly string[]) => {
      // A deleted document's tab goes too: opened again later it would let the writer
      // type into a document in the trash.
      for (const id of ids) workspaceTabsStore.getState().closeTab(tabIdOf("document", id));
      const editor = editorStore.getState();
      if (editor.documentId && ids.includes(editor.documentId)) {
        editor.setDocumentContext(null);
        void navigate("/documents");
      }
    },
    [navigate],
  );

  /** Moves documents to the trash (or, from the trash, deletes them for good). */
  const remove = useCallback(
    async (docs: readonly DocumentListItem[], options: { permanently?: boolean } = {}): Promise<boolean> => {
      const ids = docs.map((d) => d.id);
      if (ids.length === 0) return false;
      const gone = new Set(ids);
      const snapshot = await changeCachedLists(queryClient, (items) => items.filter((item) => !gone.has(item.id)));
      let processed: number;
      try {
        processed = options.permanently ? await bulkDeletePermanently(ids) : await bulkDeleteDocuments(ids);
      } catch (error) {
        restore(queryClient, snapshot);
        failureToast(t(options.permanently ? "home.delete_permanently" : "sidebar.delete_failed"), error, t("sidebar.delete_failed"));
        return false;
      }
      leaveIfOpen(ids);
      const title = options.permanently
        ? t("home.empty_trash_success", { count: processed })
        : ids.length === 1
          ? t("sidebar.document_deleted")
          : t("home.bulk_deleted_success", { count: processed });
      addNotification({ type: "success", title });
      invalidateDocumentLists(queryClient);
      return true;
    },
    [queryClient, leaveIfOpen],
  );

  const restoreFromTrash = useCallback(
    async (docs: readonly DocumentListItem[]): Promise<boolean> => {
      const ids = docs.map((d) => d.id);
      if (ids.length === 0) return false;
      const back = new Set(ids);
      // Out of the trash at once; the other lists show them after the refetch.
      const snapshot = await changeCachedLists(queryClient, (items, params) => (params.deletedOnly ? items.filter((i) => !back.has(i.id)) : items));
      try {
        const processed = await bulkRestoreDocuments(ids);
        addNotification({
          type: "success",
          title: ids.length === 1 ? t("home.restore_success_single") : t("home.restore_success_many", { count: processed }),
        });
        return true;
      } catch (error) {
        restore(queryClient, snapshot);
        failureToast(t("home.restore_failed"), error);
        return false;
      } finally {
        invalidateDocumentLists(queryClient);
      }
    },
    [queryClient],
  );

  const emptyTheTrash = useCallback(async (): Promise<void> => {
    const snapshot = await changeCachedLists(queryClient, (items, params) => (params.deletedOnly ? [] : items));
    try {
      const deleted = await emptyTrash();
      addNotification({
        type: "success",
        title: deleted > 0 ? t("home.empty_trash_success", { count: deleted }) : t("home.empty_trash_already_empty"),
      });
    } catch (error) {
      restore(queryClient, snapshot);
      failureToast(t("home.empty_trash_failed"), error);
    } finally {
      invalidateDocumentLists(queryClient);
    }
  }, [queryClient]);

  return { rename, toggleFavorite, remove, restoreFromTrash, emptyTheTrash };
}
