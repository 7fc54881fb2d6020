// Mounted once with the signed-in layout: follows the open document's editor and keeps
// its citations in step (materialisation, the bibliography, the status bar's sources),
// accepts dropped links and DOIs as citations, and shows the picker and the hover card.
import { useEffect } from "react";
import type { Editor } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { useQueryClient } from "@tanstack/react-query";
import { queryKeys } from "../core/api/queryKeys.ts";
import { editorStore, useEditorStore } from "../editor/editorStore.ts";
import { citationRecordsStore } from "../editor/chrome/chromeSlots.ts";
import { bibliographyLockStore, citationMarkersStore, openCitationPicker } from "../editor/citations/index.ts";
import { openUpgradeModal } from "../billing/index.ts";
import { isMaskedReference, type ReferenceList } from "./citationsApi.ts";
import { isLoad, materializeOnLoad, syncBibliography } from "./documentSync.ts";
import { markersOf, useCitationList, useReferenceList } from "./queries.ts";
import { CitationPicker } from "./picker/CitationPicker.tsx";
import { CitationHoverCard } from "./hover/CitationHoverCard.tsx";
import { droppedCitationPrefill } from "./picker/identifier.ts";
import "./citations.css";

const dropKey = new PluginKey("kestroCitationDrop");

/** A dropped link or DOI from outside the document opens the picker with it instead of becoming text. */
function citationDropPlugin(): Plugin {
  return new Plugin({
    key: dropKey,
    props: {
      handleDrop(_view, event, _slice, moved) {
        if (moved || !(event instanceof DragEvent) || !event.dataTransfer) return false;
        if (event.dataTransfer.files.length > 0) return false;
        const text = event.dataTransfer.getData("text/uri-list").split("\n").find((l) => l && !l.startsWith("#")) || event.dataTransfer.getData("text/plain");
        const prefill = droppedCitationPrefill(text);
        if (!prefill) return false;
        event.preventDefault();
        openCitationPicker(prefill);
        return true;
      },
    },
  });
}

function useDocumentCitations(editor: Editor | null, documentId: string | null): void {
  const list = useCitationList(documentId);
  const references = useReferenceList(documentId);
  const queryClient = useQueryClient();

  // The records: the status bar's sources, the markers for materialisation.
  useEffect(() => {
    if (!documentId || !list.data) return;
    citationRecordsStore.setState({ documentId, recordIds: list.data.map((c) => c.id) });
    citationMarkersStore.setState({ documentId, markers: markersOf(list.data) });
    if (editor && editorStore.getState().documentId === documentId) materializeOnLoad(editor, markersOf(list.data));
  }, [editor, documentId, list.data]);

  // Every load of the content (opening, a server copy, a restore) materialises again.
  useEffect(() => {
    if (!editor || !documentId) return;
    const onTransaction = ({ transaction }: { transaction: Parameters<typeof isLoad>[0] }) => {
      if (!isLoad(transaction)) return;
      queueMicrotask(() => {
        if (editorStore.getState().documentId !== documentId) return;
        const markers = citationMarkersStore.getState();
        if (markers.documentId === documentId) materializeOnLoad(editor, markers.markers);
        const cached = queryClient.getQueryData<ReferenceList>(queryKeys.citations.references(documentId, null));
        if (cached) syncBibliography(editor, cached);
      });
    };
    editor.on("transaction", onTransaction);
    return () => {
      editor.off("transaction", onTransaction);
    };
  }, [editor, documentId, queryClient]);

  // The bibliography follows the reference list when it arrives and after every edit.
  useEffect(() => {
    if (!documentId) return;
    const data = references.data;
    const masked = data ? (data.redacted && !data.references.some(isMaskedReference) ? data.count : data.references.filter(isMaskedReference).length) : null;
    bibliographyLockStore.setState({ documentId, maskedCount: masked, onUpgrade: () => openUpgradeModal("references") });
    if (!editor || !data || editorStore.getState().documentId !== documentId) return;
    syncBibliography(editor, data);
    const onUpdate = ({ transaction }: { transaction: { docChanged: boolean } }) => {
      if (transaction.docChanged) syncBibliography(editor, data);
    };
    editor.on("update", onUpdate);
    return () => {
      editor.off("update", onUpdate);
    };
  }, [editor, documentId, references.data]);
}

export function CitationsHost() {
  const editor = useEditorStore((s) => s.editorInstance);
  const documentId = useEditorStore((s) => s.documentId);
  useDocumentCitations(editor, documentId);

  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const plugin = citationDropPlugin();
    editor.registerPlugin(plugin);
    return () => {
      if (!editor.isDestroyed) editor.unregisterPlugin(dropKey);
    };
  }, [editor]);

  return (
    <>
      <CitationPicker />
      <CitationHoverCard />
    </>
  );
}
