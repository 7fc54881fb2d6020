// The number of suggestions in the open document, kept in the editor store for the
// status bar. Counting walks the whole document, so it runs once typing pauses, and
// only while suggesting mode is on or suggestions are known to exist.
import type { Editor } from "@tiptap/core";
import { editorStore } from "../editorStore.ts";
import { countSuggestions } from "./suggestionOps.ts";

const PAUSE_MS = 250;

export function followSuggestionCount(editor: Editor): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const count = () => {
    timer = null;
    const store = editorStore.getState();
    if (editor.isDestroyed || (store.editorInstance !== editor && store.editorInstance !== null)) return;
    const n = countSuggestions(editor.state.doc);
    if (n !== store.pendingSuggestionsCount) store.setPendingSuggestionsCount(n);
  };
  const onUpdate = () => {
    const store = editorStore.getState();
    if (!store.suggestingMode && store.pendingSuggestionsCount === 0) return;
    if (timer) clearTimeout(timer);
    timer = setTimeout(count, PAUSE_MS);
  };
  count();
  editor.on("update", onUpdate);
  return () => {
    if (timer) clearTimeout(timer);
    editor.off("update", onUpdate);
  };
}
