// The one grammar controller of the open editor, for everything that reads its results:
// the panel, the popover, the inspector and the scorecard.
import type { Editor } from "@tiptap/core";
import { create } from "zustand";
import { createStore } from "zustand/vanilla";
import type { GrammarController, GrammarView } from "./grammarController.ts";

export interface GrammarScanState {
  editor: Editor | null;
  controller: GrammarController | null;
  lastCompletedScan: { documentId: string | null; at: number } | null;
}

export const grammarScanStore = create<GrammarScanState>()(() => ({ editor: null, controller: null, lastCompletedScan: null }));

/** The controller of `editor` when the store holds it: a second scanner never starts for one editor. */
export function controllerOf(editor: Editor | null): GrammarController | null {
  const { editor: held, controller } = grammarScanStore.getState();
  return editor && held === editor ? controller : null;
}

/** What the readers show while no controller runs. */
export const idleView = createStore<GrammarView>(() => ({
  matches: [],
  stats: { errors: 0, warnings: 0, suggestions: 0 },
  phase: "idle",
  language: "auto",
  scannedText: "",
}));
