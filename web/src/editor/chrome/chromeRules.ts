// The rules behind the editor's chrome, apart from any component: page and source
// counts, the link form's address, find in the document's own text, clearing
// formatting, and the e-mail link of a document.
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { TextSelection } from "@tiptap/pm/state";

export const WORDS_PER_PAGE = 250;

/** Pages of a document in continuous view: words ÷ 250 rounded up, at least 1 (0 when empty). */
export function pagesFor(words: number, pagedCount: number | null = null): number {
  if (pagedCount !== null && pagedCount > 0) return pagedCount;
  if (words <= 0) return 0;
  return Math.max(1, Math.ceil(words / WORDS_PER_PAGE));
}

export interface SourcesSummary {
  /** "2/3" when fewer are cited than exist, else the total. */
  text: string;
  uncited: number;
}

/** The status bar's sources: none without records. */
export function sourcesSummary(recordIds: readonly string[], citedIds: ReadonlySet<string>): SourcesSummary | null {
  if (recordIds.length === 0) return null;
  const cited = recordIds.filter((id) => citedIds.has(id)).length;
  const total = recordIds.length;
  return { text: cited < total ? `${cited}/${total}` : String(total), uncited: total - cited };
}

/** The citation records a document cites (the ids its citation nodes name). */
export function citedIdsOf(doc: PMNode): Set<string> {
  const ids = new Set<string>();
  doc.descendants((node) => {
    if (node.type.name === "citation" && typeof node.attrs.citationId === "string") ids.add(node.attrs.citationId);
    return node.isBlock;
  });
  return ids;
}

/** Used/limit as a usage meter writes it: thousands as "k" (one decimal below 10000). */
export function meterNumber(value: number): string {
  if (value < 1000) return String(value);
  if (value < 10000) return `${(Math.floor(value / 100) / 10).toString()}k`;
  return `${Math.floor(value / 1000)}k`;
}

const LINK_SCHEMES = ["http:", "https:", "mailto:"];

/**
 * The address the link form sets: trimmed, "https://" added when no scheme is given;
 * other schemes (javascript:, data:, file:) are refused with a hint.
 */
export function normalizeLinkUrl(input: string): { url: string } | { error: "empty" | "scheme" } {
  const trimmed = input.trim();
  if (trimmed === "") return { error: "empty" };
  const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(trimmed);
  // "localhost:3000" and "example.com:8080/x" name a host and port, not a scheme.
  const isHostPort = scheme !== null && /^[a-z0-9.-]+:\d+(?:[/?#]|$)/i.test(trimmed);
  const candidate = scheme && !isHostPort ? trimmed : `https://${trimmed.replace(/^\/+/, "")}`;
  let parsed: URL;
  try {
    parsed = new URL(candidate);
  } catch {
    return { error: "scheme" };
  }
  if (!LINK_SCHEMES.includes(parsed.protocol.toLowerCase())) return { error: "scheme" };
  return { url: candidate };
}

export interface TextRange {
  from: number;
  to: number;
}

/**
 * Every case-insensitive occurrence of `query` in the document's text blocks, as
 * document positions. Matches stay inside one text block (a search of the page's
 * text would also find the panels' and the toolbar's words).
 */
export function findMatches(doc: PMNode, query: string): TextRange[] {
  const needle = query.toLocaleLowerCase();
  if (needle === "") return [];
  const out: TextRange[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    // Position of each character of the block's text; leaves (citations, images) are skipped over.
    let text = "";
    const positions: number[] = [];
    node.forEach((child, offset) => {
      if (child.isText) {
        for (let i = 0; i < child.text!.length; i++) positions.push(pos + 1 + offset + i);
        text += child.text!;
      } else {
        positions.push(-1);
        text += "\uFFFC";
      }
    });
    const haystack = text.toLocaleLowerCase();
    // Lower-casing may change a string's length (rare letters): then positions would drift, so compare as is.
    const sameLength = haystack.length === text.length;
    const source = sameLength ? haystack : text;
    const wanted = sameLength ? needle : query;
    let at = source.indexOf(wanted);
    while (at >= 0) {
      const from = positions[at]!;
      const last = positions[at + wanted.length - 1]!;
      if (from >= 0 && last >= 0) out.push({ from, to: last + 1 });
      at = source.indexOf(wanted, at + Math.max(1, wanted.length));
    }
    return false;
  });
  return out;
}

/** The match after (or before) the selection, wrapping around; null without matches. */
export function nextMatch(matches: readonly TextRange[], selection: TextRange, backwards: boolean): TextRange | null {
  if (matches.length === 0) return null;
  if (backwards) {
    for (let i = matches.length - 1; i >= 0; i--) if (matches[i]!.from < selection.from) return matches[i]!;
    return matches[matches.length - 1]!;
  }
  for (const m of matches) if (m.from > selection.from || (m.from === selection.from && m.to > selection.to)) return m;
  return matches[0]!;
}

/** Selects and shows the next match of `query` in the editor; false when there is none. */
export function findInEditor(editor: Editor, query: string, backwards: boolean): boolean {
  const matches = findMatches(editor.state.doc, query);
  const { from, to } = editor.state.selection;
  // Searching forward from a selection that already is a match moves past it.
  const match = nextMatch(matches, { from, to: backwards ? to : Math.max(to, from) }, backwards);
  if (!match) return false;
  const tr = editor.state.tr.setSelection(TextSelection.create(editor.state.doc, match.from, match.to)).scrollIntoView();
  editor.view.dispatch(tr);
  return true;
}

/** Marks that carry other people's threads or pending suggestions: clearing formatting keeps them. */
const KEPT_MARKS = new Set(["comment", "tcInsertion", "tcDeletion"]);

/**
 * Removes formatting from the selection (the whole document without one): every mark
 * but comments and tracked changes, and blocks back to paragraphs. Removing those
 * marks would orphan comment threads and silently settle suggestions.
 */
export function clearFormatting(editor: Editor): boolean {
  const chain = editor.chain().focus();
  if (editor.state.selection.empty) chain.selectAll();
  return chain
    .command(({ tr }) => {
      const { from, to } = tr.selection;
      for (const mark of Object.values(tr.doc.type.schema.marks)) {
        if (!KEPT_MARKS.has(mark.name)) tr.removeMark(from, to, mark);
      }
      return true;
    })
    .clearNodes()
    .run();
}

export const MAIL_BODY_LIMIT = 1500;

/** The document's text as an e-mail body: line ends normalised, spaces before them dropped, cut to 1500 characters with "…". */
export function mailBodyText(text: string): string {
  let body = text.replace(/\r\n?/g, "\n").replace(/[ \t]+\n/g, "\n").trim();
  if (body.length > MAIL_BODY_LIMIT) body = `${body.slice(0, MAIL_BODY_LIMIT).replace(/\s+$/, "")}…`;
  return body;
}

/** A mail link with subject and a body of the text and the document's address; a bare one without both. */
export function mailtoLink(subject: string, text: string, address: string): string {
  const body = [mailBodyText(text), address].filter((part) => part !== "").join("\n\n");
  const parts: string[] = [];
  if (subject.trim() !== "") parts.push(`subject=${encodeURIComponent(subject.trim())}`);
  if (body !== "") parts.push(`body=${encodeURIComponent(body)}`);
  return parts.length > 0 ? `mailto:?${parts.join("&")}` : "mailto:";
}
