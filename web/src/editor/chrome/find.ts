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
  const found = findInEditor(editor, lastQuery, backwards);
  if (found) markMatch(editor);
  else clearMatchMark();
  return found;
}

const HIGHLIGHT = "kestro-find";

/**
 * Shows the selected match while the find field has the focus (an unfocused editor draws
 * no selection): a highlight over the text, not a change of the document.
 */
function markMatch(editor: Editor): void {
  const registry = typeof CSS !== "undefined" ? (CSS as unknown as { highlights?: Map<string, unknown> }).highlights : undefined;
  const HighlightClass = (globalThis as { Highlight?: new (...ranges: Range[]) => unknown }).Highlight;
  if (!registry || !HighlightClass) return;
  const { from, to } = editor.state.selection;
  try {
    const start = editor.view.domAtPos(from);
    const end = editor.view.domAtPos(to);
    const range = document.createRange();
    range.setStart(start.node, start.offset);
    range.setEnd(end.node, end.offset);
    registry.set(HIGHLIGHT, new HighlightClass(range));
  } catch {
    clearMatchMark();
  }
}

export function clearMatchMark(): void {
  const registry = typeof CSS !== "undefined" ? (CSS as unknown as { highlights?: Map<string, unknown> }).highlights : undefined;
  registry?.delete(HIGHLIGHT);
}

/** The selected text as find takes it: blocks joined by line breaks. */
export function selectedText(editor: Editor): string {
  const { from, to, empty } = editor.state.selection;
  return empty ? "" : editor.state.doc.textBetween(from, to, "\n");
}
