// A tag typed as "#word": the hash at the block start or after whitespace, then a letter
// or digit and more letters, digits, "_" or "-", up to the caret.
import type { EditorState } from "@tiptap/pm/state";
import { textBeforeCaret } from "../slash/slashTrigger.ts";

export const MIN_HASHTAG = 2;
export const MAX_HASHTAG = 60;

export interface HashtagTrigger {
  /** Position of the "#". */
  from: number;
  /** The tag without its hash sign. */
  name: string;
}

const TYPED = /(?:^|\s)#([\p{L}\p{N}][\p{L}\p{N}_-]*)$/u;

export function findHashtag(state: EditorState): HashtagTrigger | null {
  const before = textBeforeCaret(state);
  if (before === null) return null;
  const match = TYPED.exec(before);
  if (!match) return null;
  const name = match[1]!;
  const length = [...name].length;
  if (length < MIN_HASHTAG || length > MAX_HASHTAG) return null;
  return { from: state.selection.from - name.length - 1, name };
}
