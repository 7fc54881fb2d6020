// The request to open the citation picker, from wherever a writer asks to cite: the
// toolbar, the shortcut, "/cite", the selection menu, a dropped link, the citations
// panel. The picker itself belongs to the citations area, which reads this store.
import { create } from "zustand";
import { releaseFocus } from "../../core/ui/dialogs.ts";
import { editorStore } from "../editorStore.ts";

export interface CitationPickerPrefill {
  topicQuery?: string;
  url?: string;
  doi?: string;
  /** The similarity-scan match the citation answers. */
  matchId?: string;
}

/** The citation record being edited, as the citations area reads it. */
export interface CitationEditTarget {
  id: string;
  [field: string]: unknown;
}

export type CitationsTab = "cite" | "refs";

interface CitationPickerState {
  citationPickerOpen: boolean;
  citationPickerPrefill: CitationPickerPrefill | null;
  citationEditTarget: CitationEditTarget | null;
  /** Where the citation goes: the end of the selection when the picker opened. */
  citationInsertPos: number | null;
  /** Bumped on every opening, so a picker session can tell a reopening from its own. */
  openCount: number;
  citationsActiveTab: CitationsTab;
}

export const citationPickerStore = create<CitationPickerState>()(() => ({
  citationPickerOpen: false,
  citationPickerPrefill: null,
  citationEditTarget: null,
  citationInsertPos: null,
  openCount: 0,
  citationsActiveTab: "cite",
}));

export function openCitationPicker(prefill: CitationPickerPrefill | null = null): void {
  const editor = editorStore.getState().editorInstance;
  const insertPos = editor && !editor.isDestroyed ? editor.state.selection.to : null;
  releaseFocus();
  citationPickerStore.setState((s) => ({
    citationPickerOpen: true,
    citationPickerPrefill: prefill,
    citationEditTarget: null,
    citationInsertPos: insertPos,
    openCount: s.openCount + 1,
  }));
}

export function openCitationPickerForEdit(target: CitationEditTarget): void {
  releaseFocus();
  citationPickerStore.setState((s) => ({
    citationPickerOpen: true,
    citationPickerPrefill: null,
    citationEditTarget: target,
    citationInsertPos: null,
    openCount: s.openCount + 1,
  }));
}

export function closeCitationPicker(): void {
  citationPickerStore.setState({ citationPickerOpen: false, citationPickerPrefill: null, citationEditTarget: null });
}

export function setCitationsActiveTab(tab: CitationsTab): void {
  citationPickerStore.setState({ citationsActiveTab: tab });
}

/** "Cite this" on a selection: the sources tab, and a topic search for the selected words. */
export function citeThisPrefill(selected: string): CitationPickerPrefill | null {
  const text = selected.trim();
  return text.length >= 3 ? { topicQuery: text.slice(0, 500) } : null;
}
