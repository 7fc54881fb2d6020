// The document route ("/documents/:documentId"): reads the document and shows it
// in the editor. A document the writer cannot open sends them back to the list.
import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { isApiError } from "../core/api/apiError.ts";
import { addNotification } from "../core/ui/toastStore.ts";
import { t } from "../core/i18n/t.ts";
import { editorStore, useEditorStore } from "../editor/editorStore.ts";
import { useDocumentEditor } from "../editor/core/useDocumentEditor.ts";
import { EditorSurface } from "../editor/EditorSurface.tsx";
import { DocumentChrome } from "../editor/chrome/DocumentChrome.tsx";
import { useWorkspacePane } from "../editor/workspace/paneContext.ts";
import { DocumentHeader } from "./header/DocumentHeader.tsx";
import { StartPanel, isEmptyDocument } from "./header/StartPanel.tsx";
import { DraftWizard } from "../drafts/index.ts";
import { HashtagOffer } from "./organize/HashtagOffer.tsx";
import { OverlayBoundary } from "../editor/overlays/OverlayBoundary.tsx";
import { documentDetailQuery, isNoAccess } from "../core/documents/documentsApi.ts";
import "./workspace/workspace.css";
import { tabIdOf, workspaceTabsStore } from "../editor/workspace/workspaceTabsStore.ts";
import { useNativeLanguage } from "../language/index.ts";
import { useOnboardingDocument } from "../onboarding/index.ts";

const hidden: React.CSSProperties = {
  position: "absolute",
  width: 1,
  height: 1,
  overflow: "hidden",
  clip: "rect(0 0 0 0)",
  whiteSpace: "nowrap",
};

export function DocumentLoader({ documentId }: { documentId: string }) {
  const navigate = useNavigate();
  useEffect(() => {
    editorStore.getState().setDocumentContext(documentId);
    return () => editorStore.getState().setDocumentContext(null);
  }, [documentId]);

  const query = useQuery(documentDetailQuery(documentId));
  const data = query.data;
  useEffect(() => {
    if (!data) return;
    const store = editorStore.getState();
    if (store.documentId !== documentId) return;
    store.setDocumentMeta({ title: data.title, lastSavedAt: data.updatedAt });
    store.setAuthorshipEnabled(data.authorshipEnabled);
  }, [data, documentId]);

  const refused = query.error !== null && isNoAccess(query.error);
  const gone = refused && isApiError(query.error) && query.error.status === 404;
  const told = useRef<string | null>(null);
  useEffect(() => {
    if (!refused || told.current === documentId) return;
    told.current = documentId;
    if (gone) workspaceTabsStore.getState().closeTab(tabIdOf("document", documentId));
    addNotification({ type: "info", title: t("documents.unavailable.title"), message: t("documents.unavailable.message") });
    void navigate("/documents", { replace: true });
  }, [refused, gone, documentId, navigate]);

  // The tab's title and unsaved mark follow the document while it is the open one. A
  // document already in the cache (the start-up prefetch) has its title set before this
  // runs, so the current state is applied at once too.
  useEffect(() => {
    const tabId = tabIdOf("document", documentId);
    const current = editorStore.getState();
    if (current.documentId === documentId && current.documentTitle) workspaceTabsStore.getState().updateTabTitle(tabId, current.documentTitle);
    return editorStore.subscribe((state, previous) => {
      if (state.documentId !== documentId) return;
      if (state.documentTitle !== previous.documentTitle && state.documentTitle) workspaceTabsStore.getState().updateTabTitle(tabId, state.documentTitle);
      if (state.isDirty !== previous.isDirty) workspaceTabsStore.getState().setTabDirty(tabId, state.isDirty);
    });
  }, [documentId]);

  const editor = useDocumentEditor(documentId, data?.content ?? null);
  const { shown } = useWorkspacePane();
  useNativeLanguage(editor);
  useOnboardingDocument(documentId, editor, Boolean(data));
  const title = useEditorStore((s) => s.documentTitle);

  if (query.isError && !refused) return <p role="alert">{t("page.editor_load_failed")}</p>;
  return (
    <div className="kd-document" data-document-id={documentId}>
      {shown ? <DocumentHeader editor={data ? editor : null} documentId={documentId} doc={data} /> : null}
      <DocumentChrome editor={editor} documentId={documentId} ready={Boolean(data)}>
        <h1 style={hidden}>{title || t("page.editor_title")}</h1>
        {!data && <p aria-live="polite">{t("page.editor_loading")}</p>}
        <div hidden={!data}>
          {data ? <DraftWizard editor={editor} documentId={documentId} isEmpty={isEmptyDocument} /> : null}
          {data ? <StartPanel editor={editor} documentId={documentId} isSample={data.isSample} /> : null}
          <EditorSurface editor={editor} documentId={documentId} />
          <OverlayBoundary name="hashtag-offer" resetKey={editor}>
            <HashtagOffer editor={editor} documentId={documentId} />
          </OverlayBoundary>
        </div>
      </DocumentChrome>
    </div>
  );
}

