// The translate panel's state: the source language, the run requests handed over by
// the hotkey, the menus and the marks in the text, the tab, and a vocabulary term to
// show. The target language is the editor's (it follows the profile). A document
// switch drops a handed-over snapshot, which belongs to the old text.
import { create } from "zustand";
import type { Editor } from "@tiptap/core";
import { AUTO_LANGUAGE } from "../../core/i18n/languages.ts";
import { t } from "../../core/i18n/t.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification, toastStore } from "../../core/ui/toastStore.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { textBetween } from "../../editor/core/plainText.ts";
import { languageCode } from "./translation.ts";

export interface RunSnapshot {
  text: string;
  from: number;
  to: number;
  docSize: number;
}

export type TranslateTab = "translate" | "glossary";

interface TranslateState {
  sourceTranslationLanguage: string;
  translateRunTick: number;
  /** The newest tick a panel has run. */
  consumedRunTick: number;
  translateRunSourceSnapshot: RunSnapshot | null;
  translateActiveTab: TranslateTab;
  vocabRailTerm: string | null;
  lastRequestAt: number;
}

export const translateStore = create<TranslateState>()(() => ({
  sourceTranslationLanguage: AUTO_LANGUAGE,
  translateRunTick: 0,
  consumedRunTick: 0,
  translateRunSourceSnapshot: null,
  translateActiveTab: "translate",
  vocabRailTerm: null,
  lastRequestAt: 0,
}));

const sameSnapshot = (a: RunSnapshot | null, b: RunSnapshot | null) =>
  a === b || (a !== null && b !== null && a.text === b.text && a.from === b.from && a.to === b.to && a.docSize === b.docSize);

// Opening the panel and pressing its key can both hand over the same selection.
const REPEAT_WINDOW_MS = 500;

/** Asks the panel to translate: the snapshot given (its document size filled in), or what the panel reads itself. */
export function requestTranslateRun(snapshot?: Omit<RunSnapshot, "docSize"> & { docSize?: number }): void {
  const editor = editorStore.getState().editorInstance;
  const full = snapshot ? { ...snapshot, docSize: snapshot.docSize ?? editor?.state.doc.content.size ?? 0 } : null;
  const s = translateStore.getState();
  const now = Date.now();
  if (sameSnapshot(full, s.translateRunSourceSnapshot) && now - s.lastRequestAt < REPEAT_WINDOW_MS) return;
  translateStore.setState({ translateRunTick: s.translateRunTick + 1, translateRunSourceSnapshot: full, lastRequestAt: now, translateActiveTab: "translate" });
}

export function clearRunSnapshot(): void {
  translateStore.setState({ translateRunSourceSnapshot: null });
}

/** The editor's selection as a snapshot (blocks joined by a line break), or null when it is empty. */
export function selectionSnapshot(editor: Editor | null): RunSnapshot | null {
  if (!editor || editor.isDestroyed) return null;
  const { from, to, empty } = editor.state.selection;
  if (empty) return null;
  const text = textBetween(editor.state.doc, from, to, "\n").trim();
  return text === "" ? null : { text, from, to, docSize: editor.state.doc.content.size };
}

/** Hands the editor's selection to the panel, when there is one. */
export function handOverSelection(editor: Editor | null = editorStore.getState().editorInstance): void {
  const snapshot = selectionSnapshot(editor);
  if (snapshot) requestTranslateRun(snapshot);
}

/**
 * Tells the writer the passage is too long to translate. A click on the passage and the
 * translate key right after it both refuse the same passage; the notice still on screen
 * already says so, and a second copy of it would read as a second fault.
 */
export function warnTooLong(): void {
  const title = t("translate.inline.too_long_title");
  if (toastStore.getState().notifications.some((n) => n.type === "warning" && n.title === title)) return;
  addNotification({ type: "warning", title, message: t("translate.inline.too_long_message") });
}

editorStore.subscribe((s, before) => {
  if (s.documentId !== before.documentId) return clearRunSnapshot();
  // A passage handed over earlier stands in for a selection that was lost; once the
  // writer selects other text, that is what the panel is about.
  const snapshot = translateStore.getState().translateRunSourceSnapshot;
  const moved = s.selectionFrom !== before.selectionFrom || s.selectionTo !== before.selectionTo;
  if (snapshot && moved && !s.selectionEmpty && (s.selectionFrom !== Math.min(snapshot.from, snapshot.to) || s.selectionTo !== Math.max(snapshot.from, snapshot.to))) {
    clearRunSnapshot();
  }
});

/** The writer's native and target language for translation: the profile's, else the panel's. */
export function translationLanguages(): { native: string; target: string } {
  const profile = authStore.getState().user;
  const profileNative = languageCode(profile?.nativeLanguage);
  const source = translateStore.getState().sourceTranslationLanguage;
  const native = profileNative && profileNative !== "other" ? profileNative : source !== AUTO_LANGUAGE ? languageCode(source) : "";
  const target = languageCode(profile?.targetLanguage) || languageCode(editorStore.getState().targetTranslationLanguage);
  return { native, target };
}
