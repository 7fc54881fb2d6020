// Where a slash command is being typed: "/" at the block start or after whitespace,
// then non-space characters up to the caret.
import type { EditorState } from "@tiptap/pm/state";
import { MAX_SLASH_QUERY } from "./slashCommands.ts";

export interface SlashTrigger {
  from: number;
  to: number;
  query: string;
}

export function findSlashTrigger(state: EditorState): SlashTrigger | null {
  const { selection } = state;
  if (!selection.empty) return null;
  const $pos = selection.$from;
  if (!$pos.parent.isTextblock || $pos.parent.type.spec.code) return null;
  const before = $pos.parent.textBetween(0, $pos.parentOffset, "\n", "\n");
  const match = /(^|\s)\/(\S*)$/.exec(before);
  if (!match) return null;
  const query = match[2]!;
  if (query.length > MAX_SLASH_QUERY) return null;
  const to = selection.from;
  return { from: to - query.length - 1, to, query };
}
