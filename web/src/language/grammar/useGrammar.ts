// The open editor's grammar results with the free-fix gate in front, for the panel and
// the popover.
import { useMemo } from "react";
import { useStore } from "zustand";
import { useEditorStore } from "../../editor/editorStore.ts";
import { useDocumentCheckGate } from "./documentCheckGate.ts";
import { grammarScanStore, idleView } from "./grammarScanStore.ts";

export function useGrammar() {
  const controller = grammarScanStore((s) => s.controller);
  const editor = grammarScanStore((s) => s.editor);
  const view = useStore(controller?.view ?? idleView);
  const gate = useDocumentCheckGate(controller);
  const activeId = useEditorStore((s) => s.activeGrammarErrorId);
  const matches = useMemo(() => gate.display(view.matches), [gate, view.matches]);
  return { controller, editor, view, gate, matches, activeId };
}

/** The language the text looks written in, for the "Auto" label; null when unclear. */
export function recognisedLanguage(text: string): string | null {
  const sample = text.slice(0, 4000);
  if (sample.trim().length < 2) return null;
  if (/[іїєґІЇЄҐ]/.test(sample)) return "uk";
  if (/\p{Script=Cyrillic}/u.test(sample)) return "ru";
  if (/\p{Script=Han}/u.test(sample)) return "zh";
  if (/[\u3040-\u30ff]/.test(sample)) return "ja";
  if (/\p{Script=Greek}/u.test(sample)) return "el";
  if (/\p{Script=Arabic}/u.test(sample)) return "ar";
  if (/\p{Script=Hebrew}/u.test(sample)) return "he";
  // Latin text: the word lists that would tell the European languages apart are not in
  // this build, so Latin script reads as English.
  if (/\p{Script=Latin}/u.test(sample)) return "en";
  return null;
}
