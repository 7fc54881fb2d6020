// Where a slash command is being typed: "/" at the block start or after whitespace,
// then non-space characters up to the caret.
import type { EditorState } from "@tiptap/pm/state";
import { MAX_SLASH_QUERY } from "./slashCommands.ts";

export interface SlashTrigger {
  from: number;
  to: number;
  query: string;
}

/**
 * The text of the caret's block up to the caret (leaf nodes as line breaks), when the
 * caret is a plain caret in prose: typed aids never act in code or on a selection.
 */
export function textBeforeCaret(state: EditorState): string | null {
  const { selection } = state;
  if (!selection.empty) return null;
  const $pos = selection.$from;
  if (!$pos.parent.isTextblock || $pos.parent.type.spec.code) return null;
  return $pos.parent.textBetween(0, $pos.parentOffset, "\n", "\n");
}

export function findSlashTrigger(state: EditorState): SlashTrigger | null {
  const { selection } = state;
  const before = textBeforeCaret(state);
  if (before === null) return null;
  const match = /(^|\s)\/(\S*)$/.exec(before);
  if (!match) return null;
  const query = match[2]!;
  if (query.length > MAX_SLASH_QUERY) return null;
  const to = selection.from;
  return { from: to - query.length - 1, to, query };
}
