// Find in the open document: the page event that opens the find bar, and the last
// query, kept for the page's life.
import type { Editor } from "@tiptap/core";
import { findInEditor } from "./chromeRules.ts";

export const FIND_OPEN_EVENT = "kestro:find-open";
export const FIND_QUERY_LIMIT = 300;

let lastQuery = "";

export function lastFindQuery(): string {
  return lastQuery;
}

/** Opens the find bar with the given text, else the last query. */
export function openFind(text?: string | null): void {
  const given = (text ?? "").trim();
  const query = (given !== "" ? given : lastQuery).slice(0, FIND_QUERY_LIMIT);
  window.dispatchEvent(new CustomEvent(FIND_OPEN_EVENT, { detail: { query } }));
}

/** Selects the next (or previous) match in the document; nothing for an empty query. */
export function findNext(editor: Editor, query: string, backwards: boolean): boolean {
  const trimmed = query.trim();
  if (trimmed === "") return false;
  lastQuery = trimmed.slice(0, FIND_QUERY_LIMIT);
  return findInEditor(editor, lastQuery, backwards);
}

/** The selected text as find takes it: blocks joined by line breaks. */
export function selectedText(editor: Editor): string {
  const { from, to, empty } = editor.state.selection;
  return empty ? "" : editor.state.doc.textBetween(from, to, "\n");
}
