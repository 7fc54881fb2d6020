// The "/" token the caret is in: typed at the start of the draft or after a blank, and
// not yet ended by a blank. Its text after "/" filters the skill menu.

export interface SlashToken {
  start: number;
  end: number;
  query: string;
}

export function slashTokenAt(text: string, caret: number): SlashToken | null {
  let start = caret;
  while (start > 0 && !/\s/.test(text[start - 1]!)) start--;
  if (text[start] !== "/") return null;
  if (start > 0 && !/\s/.test(text[start - 1]!)) return null;
  let end = caret;
  while (end < text.length && !/\s/.test(text[end]!)) end++;
  return { start, end, query: text.slice(start + 1, caret) };
}

/** The draft without the token (and the blank it leaves), with the caret where it stood. */
export function withoutToken(text: string, token: SlashToken): { text: string; caret: number } {
  const before = text.slice(0, token.start);
  const after = text.slice(token.end).replace(/^ /, "");
  return { text: before + after, caret: before.length };
}
