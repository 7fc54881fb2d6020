// The readability of the open document, worked out once after typing pauses and read
// by the status bar, the inspector's tab and the scorecard. The full analysis runs only
// while something on screen shows it; the status bar's short grade always does.
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { useEffect } from "react";
import { create } from "zustand";
import { whenIdle } from "../../core/ui/idle.ts";
import { editorStore, useEditorStore } from "../../editor/editorStore.ts";
import { textFormOf } from "../grammar/grammarPlainTextMap.ts";
import { combineReadability, combineShortGrade, readabilityPart, type Readability, type ReadabilityPart } from "./readability.ts";

export const READABILITY_DEBOUNCE_MS = 600;

interface ReadabilityState {
  /** The full analysis, while at least one reader is shown; null before the first. */
  analysis: Readability | null;
  readers: number;
}

export const readabilityStore = create<ReadabilityState>()(() => ({ analysis: null, readers: 0 }));

// Each top-level block's share, kept per node: an edit replaces only the blocks it
// touches, so a pause in a book-length document re-reads one block, not the book.
const partOfBlock = new WeakMap<PMNode, ReadabilityPart>();

function blockPart(block: PMNode): ReadabilityPart {
  let part = partOfBlock.get(block);
  if (!part) {
    const text = block.isLeaf ? textFormOf(block) : block.textBetween(0, block.content.size, "\n\n", textFormOf);
    part = readabilityPart(text);
    partOfBlock.set(block, part);
  }
  return part;
}

function measure(editor: Editor): void {
  if (editor.isDestroyed) return;
  const store = editorStore.getState();
  if (store.editorInstance !== editor) return;
  const parts: ReadabilityPart[] = [];
  editor.state.doc.forEach((block) => {
    const part = blockPart(block);
    if (part.length > 0) parts.push(part);
  });
  const grade = combineShortGrade(parts).grade;
  if (grade !== store.readabilityGrade) store.setCounts(store.wordCount, store.charCount, grade);
  if (readabilityStore.getState().readers > 0) readabilityStore.setState({ analysis: combineReadability(parts) });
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
