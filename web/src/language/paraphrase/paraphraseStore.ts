// The paraphrase panel's state: run requests handed over by the hotkeys and menus (with
// the passage they were made on), and the tab. A document switch drops the handed-over
// passage, which belongs to the old text.
import { create } from "zustand";
import type { Editor } from "@tiptap/core";
import { editorStore } from "../../editor/editorStore.ts";
import { textBetween } from "../../editor/core/plainText.ts";
import type { Mode } from "./rules.ts";

export interface ParaphraseSnapshot {
  text: string;
  from: number;
  to: number;
  docSize: number;
  modeOverride?: Mode;
}

export type ParaphraseTab = "paraphrase" | "synonyms";

interface ParaphraseState {
  paraphraseRunTick: number;
  /** The newest tick a panel has run. */
  consumedRunTick: number;
  paraphraseRunSourceSnapshot: ParaphraseSnapshot | null;
  paraphraseActiveTab: ParaphraseTab;
}

export const paraphraseStore = create<ParaphraseState>()(() => ({
  paraphraseRunTick: 0,
  consumedRunTick: 0,
  paraphraseRunSourceSnapshot: null,
  paraphraseActiveTab: "paraphrase",
}));

/** Asks the panel to paraphrase the snapshot given, or what it reads itself. */
export function requestParaphraseRun(snapshot?: ParaphraseSnapshot | null): void {
  const s = paraphraseStore.getState();
  paraphraseStore.setState({ paraphraseRunTick: s.paraphraseRunTick + 1, paraphraseRunSourceSnapshot: snapshot ?? null, paraphraseActiveTab: "paraphrase" });
}

export function clearParaphraseSnapshot(): void {
  paraphraseStore.setState({ paraphraseRunSourceSnapshot: null });
}

/** The editor's selection (blocks joined by a line break) as a snapshot, or null when it is empty. */
export function paraphraseSnapshot(editor: Editor | null, modeOverride?: Mode): ParaphraseSnapshot | null {
  if (!editor || editor.isDestroyed) return null;
  const { from, to, empty } = editor.state.selection;
  if (empty) return null;
  const text = textBetween(editor.state.doc, from, to, "\n").trim();
  if (text === "") return null;
  return { text, from, to, docSize: editor.state.doc.content.size, ...(modeOverride ? { modeOverride } : {}) };
}

editorStore.subscribe((s, before) => {
  if (s.documentId !== before.documentId) clearParaphraseSnapshot();
});
