// The editor of one mounted document view: built once, published in the editor
// store while it shows the open document, and kept in step with the stored HTML.
import { useEffect, useMemo, useRef, useState } from "react";
import { Editor } from "@tiptap/react";
import { useQueryClient } from "@tanstack/react-query";
import { createEditorExtensions, PARSE_OPTIONS } from "../schema/index.ts";
import { editorStore, useEditorStore } from "../editorStore.ts";
import { isAnyDialogShown } from "../../core/ui/dialogs.ts";
import { isBlockingOverlayOpen } from "../../ui/blockingOverlays.ts";
import { t } from "../../core/i18n/t.ts";
import { DocumentEditorController } from "./documentEditorController.ts";
import { SelectionTracker } from "./selectionTracker.ts";
import { InternalClipboard } from "./internalClipboard.ts";
import { AutosaveController } from "../autosave/autosaveController.ts";
import { browserAutosaveDeps } from "../autosave/autosaveDeps.ts";
import { documentDetailKey } from "../../core/documents/documentTypes.ts";
import { onBeforeQuit } from "../../core/desktop/nativeBridge.ts";
import { kestroCowriterDiff } from "../proposedEdits/cowriterDiff.ts";
import { authorshipEventCapture, sessionEvent, type CapturedEvent } from "../authorship/eventCapture.ts";
import { newSessionId, useAuthorshipRecorder } from "../authorship/useAuthorshipRecorder.ts";
import { useModuleFlags } from "../../core/flags/hooks.ts";
import { CitationClusters } from "../citations/citationClusters.ts";
import { BibliographyView } from "../citations/bibliographyView.ts";
import { contentExtensions } from "../contentExtensions.ts";
import { documentImageUploader } from "../images/imageUpload.ts";
import { TrackChanges } from "../trackChanges/trackChanges.ts";
import { CommentAnchors } from "../comments/commentAnchors.ts";
import { registerTrackChangesChrome } from "../trackChanges/register.ts";
import { hideSelectionFromReact } from "./reactSelectionShield.ts";

registerTrackChangesChrome();

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

/**
 * The caret stays out of the document while a dialog, menu or the draft wizard has the
 * writer's attention. Only a dialog on screen counts: an open flag whose dialog is not
 * mounted holds nothing the writer could be looking at.
 */
export function mayPlaceCaret(): boolean {
  if (isAnyDialogShown() || isBlockingOverlayOpen()) return false;
  const active = typeof document === "undefined" ? null : document.activeElement;
  return !active?.closest('[role="dialog"], [role="menu"], [role="alertdialog"], [aria-modal="true"], [data-draft-wizard]');
}

export function useDocumentEditor(documentId: string, html: string | null): Editor | null {
  const queryClient = useQueryClient();
  // The document this editor shows when an upload starts or ends (a tab keeps its editor).
  const shownDocument = useRef<string | null>(documentId);
  shownDocument.current = documentId;
  // The capture is built once with the editor; it reaches the recorder and the session
  // of the document shown now through these references.
  const recordEvent = useRef<(event: CapturedEvent) => void>(() => {});
  const currentSession = useRef<string | null>(null);
  const extensions = useMemo(() => {
    const current = () => shownDocument.current;
    const images = { upload: documentImageUploader(current, queryClient), documentId: current };
    return createEditorExtensions({
      extra: [
        SelectionTracker,
        InternalClipboard,
        kestroCowriterDiff,
        CitationClusters,
        BibliographyView.configure({ documentId: () => editorStore.getState().documentId }),
        TrackChanges,
        CommentAnchors,
        ...contentExtensions(images),
        authorshipEventCapture.configure({ onEvent: (event) => recordEvent.current(event), sessionId: () => currentSession.current }),
      ],
    });
  }, [queryClient]);
  // The editor lives exactly as long as this view is mounted: made by an effect, not
  // during render. Made during render (and dropped on a timer when no effect claims it),
  // a render that React paused, or whose effects ran late, could leave the mounted tree
  // holding an editor that was already destroyed.
  const [editor, setEditor] = useState<Editor | null>(null);
  useEffect(() => {
    const made = new Editor({
      extensions,
      content: `<p>${escapeHtml(t("editor.initial_content"))}</p>`,
      parseOptions: PARSE_OPTIONS,
      editable: false,
      editorProps: {
        attributes: { class: "kestro-prose focus:outline-none", spellcheck: "false", translate: "no" },
      },
    });
    made.on("mount", ({ editor: mounted }) => hideSelectionFromReact(mounted.view.dom));
    setEditor(made);
    return () => {
      setEditor((current) => (current === made ? null : current));
      // Children's cleanups run after this one and may still read the view.
      setTimeout(() => made.destroy(), 0);
    };
  }, [extensions]);
  const [controller, setController] = useState<DocumentEditorController | null>(null);

  useEffect(() => {
    if (!editor) return;
    const c = new DocumentEditorController(editor, { queryClient, mayPlaceCaret });
    const autosave = new AutosaveController(c, browserAutosaveDeps(queryClient));
    const stopBeforeQuit = onBeforeQuit(() => autosave.flushUnsaved().then(() => undefined));
    // A page restored from the back-forward cache reads the document again.
    const onPageShow = (event: PageTransitionEvent) => {
      const id = c.session.documentId;
      if (event.persisted && id) void queryClient.invalidateQueries({ queryKey: documentDetailKey(id), exact: true });
    };
    window.addEventListener("pageshow", onPageShow);
    setController(c);
    return () => {
      window.removeEventListener("pageshow", onPageShow);
      stopBeforeQuit();
      autosave.dispose();
      c.dispose();
      setController(null);
    };
  }, [editor, queryClient]);

  // The store names this editor while it shows the open document.
  const openDocumentId = useEditorStore((s) => s.documentId);
  useEffect(() => {
    if (!editor || openDocumentId !== documentId) return;
    editorStore.getState().setEditorInstance(editor);
    return () => {
      if (editorStore.getState().editorInstance === editor) editorStore.getState().setEditorInstance(null);
    };
  }, [editor, documentId, openDocumentId]);

  // Authorship: a session per opening of the document, recorded while the document records.
  const sessionId = useMemo(() => (documentId ? newSessionId() : null), [documentId]);
  const authorshipFlag = useModuleFlags().authorship;
  const documentRecords = useEditorStore((s) => s.authorshipEnabled);
  const recordingOn = documentRecords && authorshipFlag !== "off";
  const ready = !!editor && html !== null && openDocumentId === documentId;
  const recorder = useAuthorshipRecorder({ enabled: ready && recordingOn, documentId, sessionId });
  useEffect(() => {
    recordEvent.current = (event) => recorder.onEvent(event);
    currentSession.current = sessionId;
  }, [recorder, sessionId]);
  useEffect(() => {
    if (!ready || !recordingOn || !sessionId) return;
    recorder.onEvent(sessionEvent("open", sessionId), documentId);
    return () => recorder.onEvent(sessionEvent("close", sessionId), documentId);
  }, [ready, recordingOn, sessionId, documentId, recorder]);

  const isDirty = useEditorStore((s) => s.isDirty);
  useEffect(() => {
    if (!controller || html === null || openDocumentId !== documentId) return;
    controller.load(documentId, html);
  }, [controller, documentId, html, isDirty, openDocumentId]);

  return editor;
}
