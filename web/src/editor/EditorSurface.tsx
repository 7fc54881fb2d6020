// The editing surface of the open document.
import { useCallback, useEffect, useRef } from "react";
import { EditorContent, type Editor } from "@tiptap/react";
import { useEditorStore } from "./editorStore.ts";
import type { HighlightLayer } from "../core/features/defineModule.ts";
import { highlightLayerStore } from "../core/ui/highlightLayerStore.ts";
import { uiStore } from "../core/ui/uiStore.ts";
import { HIGHLIGHT_LAYER_NAMES } from "./schema/index.ts";
import { SaveStatus } from "./autosave/SaveStatus.tsx";
import { useWorkspacePane } from "./workspace/paneContext.ts";
import { usePagedView } from "./paged/usePagedView.ts";
import { useImageUrlRefresh } from "./images/useImageUrlRefresh.ts";
import { OverlayBoundary } from "./overlays/OverlayBoundary.tsx";
import { SlashMenuView } from "./slash/SlashMenuView.tsx";
import { EquationEditor } from "./math/EquationEditor.tsx";
import { CrossRefPicker } from "./xref/CrossRefPicker.tsx";
import "./editor.css";
import "./content.css";

export function highlightLayersOff(layers: Record<HighlightLayer, boolean>): string {
  return HIGHLIGHT_LAYER_NAMES.filter((name) => layers[name] === false).join(" ");
}

export function EditorSurface({ editor, documentId }: { editor: Editor | null; documentId: string }) {
  const fontStyle = useEditorStore((s) => s.fontStyle);
  const layers = highlightLayerStore((s) => s.highlightLayers);
  const wordCount = useEditorStore((s) => s.wordCount);
  const isDirty = useEditorStore((s) => s.isDirty);

  const { shown } = useWorkspacePane();
  const surfaceRef = useRef<HTMLDivElement>(null);
  const surface = useCallback(() => surfaceRef.current, []);
  const mode = usePagedView(editor, surface, shown);
  useImageUrlRefresh(editor, documentId);
  useEffect(() => {
    if (!shown) return;
    const surface = { kind: "document" as const, documentId };
    uiStore.getState().setActiveSurface(surface);
    return () => uiStore.getState().releaseActiveSurface(surface);
  }, [documentId, shown]);

  return (
    <div
      ref={surfaceRef}
      className={`kestro-editor-surface${fontStyle === "serif" ? " kestro-editor-surface--serif" : ""}${mode === "paged" ? " kestro-editor--paged" : ""}`}
      data-kestro-editor-surface=""
      data-tour-id="editor-area"
      data-hl-off={highlightLayersOff(layers)}
      data-word-count={wordCount}
      data-dirty={isDirty ? "true" : "false"}
    >
      <SaveStatus />
      <EditorContent editor={editor} />
      <OverlayBoundary name="slash-menu" resetKey={editor}>
        <SlashMenuView editor={editor} />
      </OverlayBoundary>
      <OverlayBoundary name="math-live" resetKey={editor}>
        <EquationEditor editor={editor} />
      </OverlayBoundary>
      <OverlayBoundary name="cross-ref" resetKey={editor}>
        <CrossRefPicker editor={editor} />
      </OverlayBoundary>
    </div>
  );
}
