// Saves back the unsaved text this device kept for the signed-in writer: when they sign
// in, when the network comes back and when the server can be reached again. Documents
// open in an editor are left to that editor. Mounted once with the signed-in layout.
import { useEffect } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { apiHealthStore } from "../../core/api/apiHealthStore.ts";
import { t } from "../../core/i18n/t.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { documentCache } from "../../core/documents/documentCache.ts";
import { documentVersionsKey } from "../../core/documents/documentTypes.ts";
import { createDocument, getDocument, patchDocument, saveConflictCopy } from "../../core/documents/documentsApi.ts";
import { recoverAllDocuments } from "./journalRecovery.ts";
import { unsavedJournal } from "./unsavedJournal.ts";

export function UnsavedTextRecovery() {
  const queryClient = useQueryClient();
  const userId = authStore((s) => s.user?.id ?? null);
  useEffect(() => {
    if (!userId) return;
    const run = () => {
      if (authStore.getState().user?.id !== userId) return;
      void recoverAllDocuments(userId, {
        journal: unsavedJournal,
        get: getDocument,
        patch: patchDocument,
        saveConflictCopy: async (documentId, content) => {
          await saveConflictCopy(documentId, content);
          void queryClient.invalidateQueries({ queryKey: documentVersionsKey(documentId) });
        },
        toast: (toast) => void addNotification(toast),
        text: (key, params) => t(key, params),
        onStored: (doc) => void documentCache.merge(queryClient, doc),
        createCopy: async (body, idempotencyKey) => {
          const doc = await createDocument(body, { idempotencyKey });
          void queryClient.invalidateQueries({ queryKey: ["documents"] });
          return doc;
        },
      });
    };
    run();
    window.addEventListener("online", run);
    const stopWatching = apiHealthStore.subscribe((state, previous) => {
      if (state.reachable && !previous.reachable) run();
    });
    return () => {
      window.removeEventListener("online", run);
      stopWatching();
    };
  }, [userId, queryClient]);
  return null;
}
