// "/documents/new": creates a blank document once and opens it. "?intent=write" marks
// it as the start of a writing session, "?intent=certificate" opens the authorship
// panel beside it; a writer still in onboarding comes back to it afterwards.
import { useEffect, useRef } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { useQueryClient } from "@tanstack/react-query";
import { clearPostOnboardingReturn, writePostOnboardingReturn } from "../core/session/postOnboardingReturn.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { addNotification } from "../core/ui/toastStore.ts";
import { uiStore } from "../core/ui/uiStore.ts";
import { Loader } from "../ui/Loader.tsx";
import { createDocument } from "../core/documents/documentsApi.ts";
import { documentDetailKey, documentLibraryTreeKey, documentListsKey, documentRecentKey } from "../core/documents/documentTypes.ts";

export const NEW_DOCUMENT_TITLE = "Untitled document";

export function CreateDocumentPage() {
  const t = useT();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const [params] = useSearchParams();
  const intent = params.get("intent");
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const tracked = intent === "certificate" || intent === "write";
    if (tracked) clearPostOnboardingReturn();
    void (async () => {
      try {
        const doc = await createDocument({
          title: NEW_DOCUMENT_TITLE,
          content: "<h1></h1>",
          source: intent === "write" ? "write_start" : "blank",
        });
        const path = `/documents/${doc.id}`;
        if (tracked && authStore.getState().user?.onboardingCompleted === false) writePostOnboardingReturn(path);
        // On narrow windows the layout shows the panel as an overlay of its compact width.
        if (intent === "certificate") uiStore.getState().setRightPanel("authorship");
        queryClient.setQueryData(documentDetailKey(doc.id), doc);
        void queryClient.invalidateQueries({ queryKey: documentLibraryTreeKey });
        void queryClient.invalidateQueries({ queryKey: documentListsKey });
        void queryClient.invalidateQueries({ queryKey: documentRecentKey });
        const state = intent === "write" ? { startWritingDocumentId: doc.id, writeStartDocumentId: doc.id } : undefined;
        void navigate(path, { replace: true, state });
      } catch {
        addNotification({ type: "error", title: t("documents.create_failed") });
        void navigate("/documents", { replace: true });
      }
    })();
  }, [intent, navigate, queryClient, t]);

  return <Loader message={t("page.editor_creating")} />;
}

export default CreateDocumentPage;
