// Word and character counts of the editor, worked out after typing pauses.
import type { Editor } from "@tiptap/core";
import { countWords } from "../plainTextContent.ts";
import { editorStore } from "../editorStore.ts";
import { documentPlainText } from "./plainText.ts";

export const COUNT_DEBOUNCE_MS = 300;

export function countsOf(editor: Editor): { words: number; chars: number } {
  const doc = editor.state.doc;
  return { words: countWords(documentPlainText(doc, "\n")), chars: documentPlainText(doc, "\n\n").length };
}

export function publishCounts(editor: Editor): void {
  const { words, chars } = countsOf(editor);
  // The readability grade comes from the language tools once they run on this text.
  editorStore.getState().setCounts(words, chars, editorStore.getState().readabilityGrade);
}

export function createCountDebouncer(delayMs = COUNT_DEBOUNCE_MS) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  return {
    schedule(editor: Editor) {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        if (!editor.isDestroyed && editorStore.getState().editorInstance === editor) publishCounts(editor);
      }, delayMs);
    },
    cancel() {
      if (timer) clearTimeout(timer);
      timer = null;
    },
  };
}
