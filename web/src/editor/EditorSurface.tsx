// The editing surface of the open document.
import { useEffect } from "react";
import { EditorContent, type Editor } from "@tiptap/react";
import { useEditorStore } from "./editorStore.ts";
import type { HighlightLayer } from "../core/features/defineModule.ts";
import { highlightLayerStore } from "../core/ui/highlightLayerStore.ts";
import { uiStore } from "../core/ui/uiStore.ts";
import { HIGHLIGHT_LAYER_NAMES } from "./schema/index.ts";
import { SaveStatus } from "./autosave/SaveStatus.tsx";
import { useWorkspacePane } from "./workspace/paneContext.ts";
import "./editor.css";

export function highlightLayersOff(layers: Record<HighlightLayer, boolean>): string {
  return HIGHLIGHT_LAYER_NAMES.filter((name) => layers[name] === false).join(" ");
}

export function EditorSurface({ editor, documentId }: { editor: Editor | null; documentId: string }) {
  const fontStyle = useEditorStore((s) => s.fontStyle);
  const layers = highlightLayerStore((s) => s.highlightLayers);
  const wordCount = useEditorStore((s) => s.wordCount);
  const isDirty = useEditorStore((s) => s.isDirty);

  const { shown } = useWorkspacePane();
  useEffect(() => {
    if (!shown) return;
    const surface = { kind: "document" as const, documentId };
    uiStore.getState().setActiveSurface(surface);
    return () => uiStore.getState().releaseActiveSurface(surface);
  }, [documentId, shown]);

  return (
    <div
      className={`kestro-editor-surface${fontStyle === "serif" ? " kestro-editor-surface--serif" : ""}`}
      data-kestro-editor-surface=""
      data-tour-id="editor-area"
      data-hl-off={highlightLayersOff(layers)}
      data-word-count={wordCount}
      data-dirty={isDirty ? "true" : "false"}
    >
      <SaveStatus />
      <EditorContent editor={editor} />
    </div>
  );
}
