// Publishes the selection to the editor store and the event bus on every change.
import { Extension } from "@tiptap/core";
import { editorEventBus } from "../editorEventBus.ts";
import { editorStore } from "../editorStore.ts";
import { textBetween } from "./plainText.ts";

export const SelectionTracker = Extension.create({
  name: "kestroSelectionTracker",
  onSelectionUpdate() {
    if (editorStore.getState().editorInstance !== this.editor) return;
    const { from, to, empty } = this.editor.state.selection;
    // The text is only worked out for a real range: long documents stay cheap.
    const text = empty ? "" : textBetween(this.editor.state.doc, from, to, "\n");
    editorEventBus.emitSelectionChange({ from, to, text, empty });
    editorStore.getState().setSelection(text, from, to, empty);
  },
});
