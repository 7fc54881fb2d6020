// The readability of the open document, worked out once after typing pauses and read
// by the status bar, the inspector's tab and the scorecard. The full analysis runs only
// while something on screen shows it; the status bar's short grade always does.
import type { Editor } from "@tiptap/core";
import { useEffect } from "react";
import { create } from "zustand";
import { whenIdle } from "../../core/ui/idle.ts";
import { editorStore, useEditorStore } from "../../editor/editorStore.ts";
import { plainTextSegments } from "../grammar/grammarPlainTextMap.ts";
import { analyzeReadability, shortGrade, type Readability } from "./readability.ts";

export const READABILITY_DEBOUNCE_MS = 600;

interface ReadabilityState {
  /** The full analysis, while at least one reader is shown; null before the first. */
  analysis: Readability | null;
  readers: number;
}

export const readabilityStore = create<ReadabilityState>()(() => ({ analysis: null, readers: 0 }));

function measure(editor: Editor): void {
  if (editor.isDestroyed) return;
  const text = plainTextSegments(editor.state.doc).text;
  const store = editorStore.getState();
  if (store.editorInstance !== editor) return;
  const grade = shortGrade(text).grade;
  if (grade !== store.readabilityGrade) store.setCounts(store.wordCount, store.charCount, grade);
  if (readabilityStore.getState().readers > 0) readabilityStore.setState({ analysis: analyzeReadability(text) });
}

/** Measures `editor` now and after each pause in typing; answers its stop. */
export function followReadability(editor: Editor): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let cancelIdle: (() => void) | null = null;
  // Off the typing path: after the pause, and then only once the page is idle.
  const run = () => {
    cancelIdle?.();
    cancelIdle = whenIdle(() => measure(editor));
  };
  const onUpdate = ({ transaction }: { transaction: { docChanged: boolean } }) => {
    if (!transaction.docChanged) return;
    if (timer) clearTimeout(timer);
    timer = setTimeout(run, READABILITY_DEBOUNCE_MS);
  };
  editor.on("update", onUpdate);
  run();
  return () => {
    editor.off("update", onUpdate);
    if (timer) clearTimeout(timer);
    cancelIdle?.();
  };
}

/** Mounted once: follows the open editor. */
export function ReadabilityHost() {
  const editor = useEditorStore((s) => s.editorInstance);
  const reading = readabilityStore((s) => s.readers > 0);
  useEffect(() => {
    if (!editor) {
      readabilityStore.setState({ analysis: null });
      return;
    }
    return followReadability(editor);
  }, [editor, reading]);
  return null;
}

/** The full analysis, kept up to date while the calling component is shown. */
export function useReadability(): Readability | null {
  useEffect(() => {
    readabilityStore.setState((s) => ({ readers: s.readers + 1 }));
    return () => readabilityStore.setState((s) => ({ readers: s.readers - 1 }));
  }, []);
  return readabilityStore((s) => s.analysis);
}
