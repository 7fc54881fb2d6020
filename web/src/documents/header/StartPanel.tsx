// The panel at the top of an empty document with ways to begin, and the panel of a
// sample document that leads to the writer's own. Only one action runs at a time.
import { useEffect, useMemo, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { useQueryClient } from "@tanstack/react-query";
import { useStore } from "zustand";
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { TextSelection } from "@tiptap/pm/state";
import { FilePlus2, FileUp, PenLine, Sparkles } from "lucide-react";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { createDocument, importDocument } from "../../core/documents/documentsApi.ts";
import { documentDetailKey, documentLibraryTreeKey, documentListsKey, documentRecentKey } from "../../core/documents/documentTypes.ts";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { useT } from "../../core/i18n/useT.ts";
import { activeModuleStore } from "../../core/ui/activeModuleStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { Button } from "../../ui/Button.tsx";
import { useEditorStore } from "../../editor/editorStore.ts";
import { draftWizardStore, requestDraftWizard } from "../../core/ui/draftWizardStore.ts";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { pickDocx } from "../home/useWordImport.ts";

/** Empty: at most a first heading, then only empty paragraphs. */
export function isEmptyDocument(doc: PMNode): boolean {
  let empty = true;
  doc.forEach((block, _offset, index) => {
    if (!empty) return;
    if (index === 0 && block.type.name === "heading") return;
    if (block.type.name !== "paragraph" || block.content.size > 0) empty = false;
  });
  return empty;
}

/** Adds a paragraph after a lone heading and puts the caret at the end of the text. */
export function startWriting(editor: Editor): void {
  const { doc, schema } = editor.state;
  const tr = editor.state.tr;
  if (doc.childCount === 1 && doc.firstChild?.type.name === "heading") tr.insert(doc.content.size, schema.nodes.paragraph!.create());
  tr.setSelection(TextSelection.atEnd(tr.doc)).scrollIntoView();
  editor.view.dispatch(tr);
  editor.view.focus();
}

interface RouteState {
  startWritingDocumentId?: string;
  writeStartDocumentId?: string;
}

function useOpenDocument() {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  return (doc: { id: string }, state?: RouteState) => {
    void queryClient.invalidateQueries({ queryKey: documentListsKey });
    void queryClient.invalidateQueries({ queryKey: documentRecentKey });
    void queryClient.invalidateQueries({ queryKey: documentLibraryTreeKey });
    void navigate(`/documents/${doc.id}`, state ? { state } : undefined);
  };
}

export function StartPanel({ editor, documentId, isSample }: { editor: Editor | null; documentId: string; isSample: boolean }) {
  const t = useT();
  const brand = useBrand();
  const location = useLocation();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const openDocument = useOpenDocument();
  const runtime = useRuntimeConfig();
  const content = useEditorStore((s) => s.content);
  const editable = useEditorStore((s) => s.editorInstance === editor && editor !== null);
  const panelOpen = uiStore((s) => s.isRightPanelOpen);
  const activeModule = activeModuleStore((s) => s.activeId);
  const authorshipPanel = panelOpen && activeModule === "authorship";
  const [dismissed, setDismissed] = useState(false);
  const [busy, setBusy] = useState<"import" | "create" | null>(null);
  const state = (location.state ?? {}) as RouteState;
  const writeStart = state.writeStartDocumentId === documentId;
  const entry = isSample ? "sample" : authorshipPanel ? "certificate" : "writing";

  const empty = useMemo(() => (editor && !editor.isDestroyed ? isEmptyDocument(editor.state.doc) : false), [editor, content]);
  const wizardAsked = useStore(draftWizardStore, (w) => w.draftWizardShownFor === documentId || (w.draftWizardRequested && (w.draftWizardDocumentId === null || w.draftWizardDocumentId === documentId)));
  const shown = !dismissed && editable && !wizardAsked && (isSample || empty);

  const shownOnce = useRef(false);
  useEffect(() => {
    if (!shown || shownOnce.current) return;
    shownOnce.current = true;
    trackEvent("onboarding.writing_start_shown", { entry });
  }, [shown, entry]);

  // A document just created to start writing begins at once: the write action runs by itself, once.
  useEffect(() => {
    if (!editor || !editable || state.startWritingDocumentId !== documentId) return;
    const frame = requestAnimationFrame(() => {
      startWriting(editor);
      setDismissed(true);
      const { startWritingDocumentId: _done, ...rest } = state;
      void navigate(location.pathname, { replace: true, state: rest });
    });
    return () => cancelAnimationFrame(frame);
  }, [editor, editable, documentId, state, navigate, location.pathname]);

  if (!shown || !editor) return null;
  const chose = (choice: string) => trackEvent("onboarding.writing_start_selected", { entry, choice });

  const importWord = async () => {
    if (busy) return;
    const file = await pickDocx();
    if (!file) return;
    chose("import");
    setBusy("import");
    try {
      const doc = await importDocument(file);
      queryClient.setQueryData(documentDetailKey(doc.id), doc);
      addNotification({ type: "success", title: t("home.import_docx_success") });
      openDocument(doc);
    } catch (error) {
      addNotification({ type: "error", title: t("home.import_docx_error"), message: error instanceof Error ? error.message : undefined });
    } finally {
      setBusy(null);
    }
  };

  const importButton = (
    <Button variant="outline" size="sm" leadingIcon={<FileUp size={15} />} disabled={busy !== null} onClick={() => void importWord()}>
      {busy === "import" ? t("editor.start.importing") : t("editor.sample_start.import")}
    </Button>
  );

  if (isSample) {
    const startOwn = async () => {
      if (busy) return;
      chose("write");
      setBusy("create");
      const from = location.pathname;
      try {
        const doc = await createDocument({ title: "Untitled document", content: "<h1></h1>", source: "blank" });
        queryClient.setQueryData(documentDetailKey(doc.id), doc);
        // The writer went elsewhere meanwhile: the new document waits in the list.
        if (window.location.pathname !== from) return;
        openDocument(doc, { startWritingDocumentId: doc.id });
      } catch (error) {
        addNotification({ type: "error", title: t("editor.sample_start.error"), message: error instanceof Error ? error.message : undefined });
      } finally {
        setBusy(null);
      }
    };
    return (
      <section className="kd-start" aria-label={t("editor.sample_start.title")}>
        <p className="kd-start__title">{t("editor.sample_start.title")}</p>
        <p className="kd-start__hint">{t("editor.sample_start.body", { brand: brand.name })}</p>
        <div className="kd-start__actions">
          <Button variant="brand" size="sm" leadingIcon={<FilePlus2 size={15} />} disabled={busy !== null} onClick={() => void startOwn()}>
            {busy === "create" ? t("editor.sample_start.pending") : t("editor.sample_start.write")}
          </Button>
          {importButton}
        </div>
      </section>
    );
  }

  const hint = authorshipPanel ? t("editor.start.certificate_hint") : writeStart ? t("editor.start.write_hint") : t("editor.start.hint");
  return (
    <section className="kd-start" aria-label={t("editor.start.title")}>
      <p className="kd-start__title">{t("editor.start.title")}</p>
      <p className="kd-start__hint">{hint}</p>
      <div className="kd-start__actions">
        <Button
          variant="brand"
          size="sm"
          leadingIcon={<PenLine size={15} />}
          onClick={() => {
            chose("write");
            startWriting(editor);
            setDismissed(true);
          }}
        >
          {t("editor.start.write")}
        </Button>
        {importButton}
        {runtime.draftsEnabled && !authorshipPanel ? (
          <Button variant="ghost" size="sm" leadingIcon={<Sparkles size={15} />} onClick={() => requestDraftWizard(documentId)}>
            {t("editor.start.plan")}
          </Button>
        ) : null}
      </div>
    </section>
  );
}
