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

/** Asks for one Word file; null when the writer cancels the picker. */
export function pickDocx(): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = DOCX_ACCEPT;
    input.addEventListener("change", () => resolve(input.files?.[0] ?? null), { once: true });
    input.addEventListener("cancel", () => resolve(null), { once: true });
    input.click();
  });
}

const importingStore = create<{ busy: boolean }>(() => ({ busy: false }));

/** `onError`, when given, takes a failure's message in place of the toast (a form that shows it in place). */
export function useWordImport(options: { onError?: (message: string) => void } = {}): { busy: boolean; importFile: (file: File) => Promise<boolean> } {
  const { onError } = options;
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
      const fail = (message: string) => {
        if (onError) onError(message || t("home.import_docx_error"));
        else addNotification({ type: "error", title: t("home.import_docx_error"), message });
        return false;
      };
      if (importingStore.getState().busy) return fail(t("home.import_docx_busy"));
      if (!/\.docx$/i.test(file.name)) return fail(t("home.import_docx_wrong_type"));
      // Refused before any upload: 25 MiB would take long to send only to be refused.
      if (file.size > MAX_IMPORT_BYTES) return fail(t("library.queue.reason_too_large"));
      const user = authStore.getState().user?.id ?? null;
      importingStore.setState({ busy: true });
      try {
        const doc = await importDocument(file);
        invalidateDocumentLists(queryClient);
        if (authStore.getState().user?.id !== user) return false;
        queryClient.setQueryData(documentDetailKey(doc.id), doc);
        addNotification({ type: "success", title: t("home.import_docx_success") });
        if (mounted.current) void navigate(`/documents/${doc.id}`);
        return true;
      } catch (error) {
        if (authStore.getState().user?.id === user) fail(error instanceof Error && error.message ? error.message : "");
        return false;
      } finally {
        importingStore.setState({ busy: false });
      }
    },
    [queryClient, navigate, onError],
  );

  return { busy, importFile };
}
