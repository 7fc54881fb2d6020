// Word and character counts of the editor, worked out after typing pauses. Each
// top-level block's share is kept per node (an edit replaces only the blocks it
// touches), so a pause in a book-length document recounts one block, not the book.
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { countWords } from "../plainTextContent.ts";
import { editorStore } from "../editorStore.ts";
import { blockLeafText } from "./plainText.ts";

export const COUNT_DEBOUNCE_MS = 300;

interface BlockCounts {
  words: number;
  /** Characters of its text without the separators between its text blocks. */
  length: number;
  /** Text blocks (and leaf blocks with text): each but the document's first is preceded by a separator. */
  blocks: number;
}

const blockCounts = new WeakMap<PMNode, BlockCounts>();

function hasBlockText(node: PMNode): boolean {
  return node.isTextblock || (node.isBlock && node.isLeaf && blockLeafText(node) !== "");
}

function countsOfBlock(node: PMNode): BlockCounts {
  const cached = blockCounts.get(node);
  if (cached) return cached;
  let text: string;
  let blocks: number;
  if (node.isLeaf) {
    text = blockLeafText(node);
    blocks = text === "" ? 0 : 1;
  } else {
    text = node.textBetween(0, node.content.size, "\n", blockLeafText);
    blocks = node.isTextblock ? 1 : 0;
    node.descendants((child) => {
      if (hasBlockText(child)) blocks++;
      return !child.isTextblock;
    });
  }
  // Blocks are joined by a line break, which always ends a word: counting block by
  // block gives the count of the whole text.
  const counts = { words: countWords(text), length: text.length - Math.max(0, blocks - 1), blocks };
  blockCounts.set(node, counts);
  return counts;
}

export function countsOf(editor: Editor): { words: number; chars: number } {
  let words = 0;
  let length = 0;
  let blocks = 0;
  editor.state.doc.forEach((block) => {
    const c = countsOfBlock(block);
    words += c.words;
    length += c.length;
    blocks += c.blocks;
  });
  // Characters count the text with blocks separated by a blank line.
  return { words, chars: length + 2 * Math.max(0, blocks - 1) };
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
