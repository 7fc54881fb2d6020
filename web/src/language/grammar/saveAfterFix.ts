// A single accepted fix is saved at once, marked as a grammar fix in the document's
// history, rather than waiting for the next autosave. It shares the autosave's record
// of this editor's own writes, so a save of either kind crossing the other is read as
// ours and never turns into a conflict copy.
import type { Editor } from "@tiptap/core";
import type { QueryClient } from "@tanstack/react-query";
import { documentCache } from "../../core/documents/documentCache.ts";
import { documentDetailKey, type DocumentRecord } from "../../core/documents/documentTypes.ts";
import { patchDocument } from "../../core/documents/documentsApi.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { isApiError } from "../../core/api/apiError.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { t } from "../../core/i18n/t.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { documentHtml } from "../../editor/core/documentHtml.ts";
import { documentSessionOf } from "../../editor/core/documentSession.ts";

export async function saveAfterFix(editor: Editor, queryClient: QueryClient): Promise<void> {
  const store = editorStore.getState();
  const html = documentHtml(editor.state.doc);
  const sentDoc = editor.state.doc;
  store.setContent(html);
  const documentId = store.documentId;
  if (!documentId) {
    store.setDirty(true);
    return;
  }
  const userAtStart = authStore.getState().user?.id ?? null;
  store.setSaving(true);
  const forgetOwn = documentCache.recordOwnWrite(editor, documentId, html);
  const cached = queryClient.getQueryData<DocumentRecord>(documentDetailKey(documentId));
  const expected = documentCache.getKnownRevision(editor, documentId, cached?.revision ?? null);
  const body: Record<string, unknown> = { content: html, source: "grammar_fix" };
  if (expected !== null) body.expectedRevision = expected;
  const stillOpen = () => !editor.isDestroyed && editorStore.getState().documentId === documentId;
  try {
    const stored = await patchDocument(documentId, body);
    if ((authStore.getState().user?.id ?? null) !== userAtStart) return;
    const accepted = await documentCache.merge(queryClient, stored);
    if (accepted && stillOpen()) {
      const now = editorStore.getState();
      documentSessionOf(editor).markPersisted(stored.content, stored.content === html ? sentDoc : null);
      now.setPersistedDocumentHtml(stored.content);
      now.setContent(documentHtml(editor.state.doc));
      now.setLastSavedAt(stored.updatedAt);
      now.setDirty(false);
      // Keys typed while the save was on its way keep the document dirty.
      if (editor.state.doc !== sentDoc) queueMicrotask(() => stillOpen() && editorStore.getState().setDirty(true));
    }
    void queryClient.invalidateQueries({ queryKey: documentDetailKey(documentId), exact: true });
    void queryClient.invalidateQueries({ queryKey: queryKeys.documents.content(documentId), exact: true });
  } catch (error) {
    forgetOwn();
    if (!stillOpen()) return;
    if (isApiError(error) && error.status === 409) {
      // Someone else's revision is newer: the autosave resolves conflicts, so hand it the text.
      editorStore.getState().setDirty(false);
      queueMicrotask(() => stillOpen() && editorStore.getState().setDirty(true));
      return;
    }
    const message = error instanceof Error && error.message ? error.message : t("editor.save_failed");
    editorStore.getState().setSaveError(message);
    addNotification({ type: "error", title: t("grammar.save_failed_title"), message });
  } finally {
    // A stored fix stays known as this editor's own write (the record keeps the last few):
    // an autosave that was already on its way then reads its conflict as its own text.
    if (stillOpen()) editorStore.getState().setSaving(false);
  }
}
