// Importing a Word file: the server converts it; here it is checked, sent and opened.
// One import runs at a time in the whole page, and a result that arrives after the
// writer signed out or left the page is not acted on.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { create } from "zustand";
import { t } from "../../core/i18n/t.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { importDocument, MAX_IMPORT_BYTES } from "../../core/documents/documentsApi.ts";
import { documentDetailKey } from "../../core/documents/documentTypes.ts";
import { invalidateDocumentLists } from "../../core/documents/listCache.ts";

export const DOCX_ACCEPT = ".docx,application/vnd.openxmlformats-officedocument.wordprocessingml.document";

const importingStore = create<{ busy: boolean }>(() => ({ busy: false }));

export function useWordImport(): { busy: boolean; importFile: (file: File) => Promise<void> } {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const busy = importingStore((s) => s.busy);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const importFile = useCallback(
    async (file: File) => {
      const fail = (message: string) => void addNotification({ type: "error", title: t("home.import_docx_error"), message });
      if (importingStore.getState().busy) return fail(t("home.import_docx_busy"));
      if (!/\.docx$/i.test(file.name)) return fail(t("home.import_docx_wrong_type"));
      // Refused before any upload: 25 MiB would take long to send only to be refused.
      if (file.size > MAX_IMPORT_BYTES) return fail(t("library.queue.reason_too_large"));
      const user = authStore.getState().user?.id ?? null;
      importingStore.setState({ busy: true });
      try {
        const doc = await importDocument(file);
        invalidateDocumentLists(queryClient);
        if (authStore.getState().user?.id !== user) return;
        queryClient.setQueryData(documentDetailKey(doc.id), doc);
        addNotification({ type: "success", title: t("home.import_docx_success") });
        if (mounted.current) void navigate(`/documents/${doc.id}`);
      } catch (error) {
        if (authStore.getState().user?.id === user) fail(error instanceof Error && error.message ? error.message : "");
      } finally {
        importingStore.setState({ busy: false });
      }
    },
    [queryClient, navigate],
  );

  return { busy, importFile };
}
