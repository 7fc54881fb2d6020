// Restoring a saved version: the server stores the current text as a "Before restore"
// version and answers with the restored document, which the open editor then shows.
// The editor must be settled (nothing unsaved, nothing in flight) and stays read-only
// while the call runs, so no keystroke can fall between the check and the result.
import type { QueryClient } from "@tanstack/react-query";
import { authStore } from "../../core/session/authStore.ts";
import { t } from "../../core/i18n/t.ts";
import { editorEventBus } from "../../editor/editorEventBus.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { documentCache } from "../../core/documents/documentCache.ts";
import { patchDocument, restoreVersion } from "../../core/documents/documentsApi.ts";
import { parseDocumentHtml } from "../../editor/schema/index.ts";
import { titleFromDocument } from "../../editor/core/titleRule.ts";
import { documentDetailKey, type DocumentRecord } from "../../core/documents/documentTypes.ts";
import { signedInUserId } from "./historyQueries.ts";

export class RestoreRefused extends Error {}

export async function restoreDocumentVersion(
  queryClient: QueryClient,
  documentId: string,
  versionId: string,
  userId: string | null,
): Promise<DocumentRecord> {
  const cached = queryClient.getQueryData<DocumentRecord>(documentDetailKey(documentId));
  if (!cached || !Number.isInteger(cached.revision)) throw new RestoreRefused(t("history.error.revision_unavailable"));
  const store = editorStore.getState();
  const editor = store.editorInstance;
  const settled =
    editor !== null &&
    !editor.isDestroyed &&
    editor.isEditable &&
    store.documentId === documentId &&
    signedInUserId() === userId &&
    !store.isDirty &&
    !store.isSaving &&
    editor.getHTML() === store.persistedDocumentHtml &&
    cached.content === store.persistedDocumentHtml &&
    cached.title === store.documentTitle;
  if (!settled) throw new RestoreRefused(t("history.error.wait_for_save"));

  const html = store.persistedDocumentHtml;
  const title = store.documentTitle;
  editor.setEditable(false, false);
  let released = false;
  const release = () => {
    if (released) return;
    released = true;
    offEditor();
    offAuth();
    if (!editor.isDestroyed) editor.setEditable(true, false);
  };
  const offEditor = editorStore.subscribe((s) => {
    if (s.editorInstance !== editor || s.documentId !== documentId) release();
  });
  const offAuth = authStore.subscribe((s) => {
    if ((s.user?.id ?? null) !== userId) release();
  });

  try {
    let restored = await restoreVersion(documentId, versionId, cached.revision);
    let merged = await documentCache.merge(queryClient, restored);
    // The title follows the restored text's first heading, as it does while the writer
    // types; stored now, the documents list shows it without waiting for the next edit.
    // Should that fail, the next save stores it.
    const headingTitle = titleFromDocument(parseDocumentHtml(restored.content));
    if (merged && headingTitle !== null && headingTitle !== restored.title) {
      try {
        restored = await patchDocument(documentId, { title: headingTitle, expectedRevision: restored.revision });
        merged = await documentCache.merge(queryClient, restored);
      } catch {
        // Keeps the restored document as the server answered it.
      }
    }
    const now = editorStore.getState();
    const unchanged =
      !released &&
      !editor.isDestroyed &&
      now.editorInstance === editor &&
      now.documentId === documentId &&
      signedInUserId() === userId &&
      merged &&
      !now.isDirty &&
      !now.isSaving &&
      editor.getHTML() === html &&
      now.documentTitle === title;
    if (!unchanged) throw new RestoreRefused(t("history.error.changed_during_restore"));
    release();
    editorEventBus.emitApplyRemoteDocument({
      documentId,
      html: restored.content,
      title: restored.title,
      updatedAt: restored.updatedAt,
    });
    // Every document query reads again: the content, the lists with their titles, and
    // the version list, which now holds the "Before restore" copy.
    void queryClient.invalidateQueries({ queryKey: ["documents"] });
    return restored;
  } finally {
    release();
  }
}
