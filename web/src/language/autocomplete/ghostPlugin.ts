// The grey suggestion at the caret: its state, its look and its keys. Tab takes it,
// Escape sends it away, Alt+Right takes the next word. The text comes from the server,
// so it enters the page only as text nodes, never as markup. The plugin also settles
// placeholder citations that any change brings back (undo, redo, paste, a load).
import { Plugin, PluginKey, type EditorState, type Transaction } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";
import type { CiteSpan } from "./autocompleteApi.ts";
import { changedRanges, pendingFixup } from "./pendingCitations.ts";

export interface GhostState {
  text: string;
  from: number | null;
  requestId: number;
  cites: CiteSpan[];
  /** Start of the native-language run the suggestion replaces. */
  replaceFrom: number | null;
}

export type GhostMeta = ({ type: "show" } & Omit<GhostState, "from"> & { from: number }) | { type: "clear" };

export const EMPTY_GHOST: GhostState = { text: "", from: null, requestId: 0, cites: [], replaceFrom: null };

export const ghostKey = new PluginKey<GhostState>("kestroAutocompleteGhost");

export function nextGhostState(value: GhostState, tr: Transaction, state: EditorState): GhostState {
  const meta = tr.getMeta(ghostKey) as GhostMeta | undefined;
  const { selection } = state;
  if (meta?.type === "clear") return EMPTY_GHOST;
  if (meta?.type === "show") {
    if (!selection.empty || selection.from !== meta.from || meta.text === "") return EMPTY_GHOST;
    return { text: meta.text, from: meta.from, requestId: meta.requestId, cites: meta.cites, replaceFrom: meta.replaceFrom };
  }
  if (value.from === null) return value;
  if (tr.docChanged || !selection.empty || selection.from !== value.from) return EMPTY_GHOST;
  return value;
}

/** The ghost's text as nodes: plain text, and cite spans titled with their source. */
export function ghostElement(ghost: GhostState): HTMLElement {
  const span = document.createElement("span");
  // A replacing suggestion stands apart from the struck-through words it replaces.
  span.className = ghost.replaceFrom !== null ? "kestro-ghost kestro-ghost--replacing" : "kestro-ghost";
  span.setAttribute("data-kestro-ghost", "1");
  span.setAttribute("contenteditable", "false");
  span.setAttribute("aria-hidden", "true");
  let at = 0;
  for (const cite of ghost.cites) {
    if (cite.start > at) span.append(document.createTextNode(ghost.text.slice(at, cite.start)));
    const citeSpan = document.createElement("span");
    citeSpan.className = "kestro-ghost-cite";
    citeSpan.title = cite.page ? `${cite.title}, p. ${cite.page}` : cite.title;
    citeSpan.textContent = ghost.text.slice(cite.start, cite.end);
    span.append(citeSpan);
    at = cite.end;
  }
  if (at < ghost.text.length) span.append(document.createTextNode(ghost.text.slice(at)));
  return span;
}

function decorations(state: EditorState): DecorationSet {
  const ghost = ghostKey.getState(state);
  if (!ghost || ghost.from === null || ghost.text === "") return DecorationSet.empty;
  const list = [Decoration.widget(ghost.from, () => ghostElement(ghost), { side: 1, ignoreSelection: true, key: `ghost-${ghost.requestId}-${ghost.text}` })];
  if (ghost.replaceFrom !== null && ghost.replaceFrom < ghost.from) {
    list.push(Decoration.inline(ghost.replaceFrom, ghost.from, { class: "kestro-ghost-replaced" }));
  }
  return DecorationSet.create(state.doc, list);
}

/** What Alt+Right takes: leading space, one word and the space after it, never half a cite. */
export function nextWordCut(ghost: Pick<GhostState, "text" | "cites">): number {
  const { text } = ghost;
  let at = 0;
  while (at < text.length && /\s/u.test(text[at]!)) at += 1;
  while (at < text.length && !/\s/u.test(text[at]!)) at += 1;
  const split = ghost.cites.find((cite) => cite.start < at && cite.end > at);
  if (split) at = split.end;
  while (at < text.length && /\s/u.test(text[at]!)) at += 1;
  return at;
}

export interface GhostHandlers {
  /** Put `text` (with its cites) in place of `replaceFrom`..`from` or at `from`. */
  accept(view: EditorView, ghost: GhostState & { from: number }, text: string, cites: CiteSpan[]): void;
  dismiss(): void;
}

export function ghostPlugin(handlers: GhostHandlers): Plugin<GhostState> {
  return new Plugin<GhostState>({
    key: ghostKey,
    state: {
      init: () => EMPTY_GHOST,
      apply: (tr, value, _old, state) => nextGhostState(value, tr, state),
    },
    props: {
      decorations,
      handleKeyDown(view, event) {
        const ghost = ghostKey.getState(view.state);
        if (!ghost || ghost.from === null || ghost.text === "") return false;
        const shown = { ...ghost, from: ghost.from };
        if (event.key === "Tab" && !event.shiftKey && !event.ctrlKey && !event.metaKey && !event.altKey) {
          view.dispatch(view.state.tr.setMeta(ghostKey, { type: "clear" } satisfies GhostMeta).setMeta("addToHistory", false));
          handlers.accept(view, shown, ghost.text, ghost.cites);
          return true;
        }
        if (event.key === "Escape") {
          view.dispatch(view.state.tr.setMeta(ghostKey, { type: "clear" } satisfies GhostMeta).setMeta("addToHistory", false));
          handlers.dismiss();
          return true;
        }
        if (event.key === "ArrowRight" && event.altKey && !event.shiftKey && !event.ctrlKey && !event.metaKey && ghost.replaceFrom === null) {
          const cut = nextWordCut(ghost);
          const taken = ghost.text.slice(0, cut);
          const rest = ghost.text.slice(cut);
          handlers.accept(
            view,
            shown,
            taken,
            ghost.cites.filter((cite) => cite.end <= cut),
          );
          if (rest.trim() !== "") {
            const from = view.state.selection.from;
            const cites = ghost.cites.filter((cite) => cite.start >= cut).map((cite) => ({ ...cite, start: cite.start - cut, end: cite.end - cut }));
            const meta: GhostMeta = { type: "show", text: rest, from, requestId: ghost.requestId, cites, replaceFrom: null };
            view.dispatch(view.state.tr.setMeta(ghostKey, meta).setMeta("addToHistory", false));
          }
          return true;
        }
        return false;
      },
    },
    appendTransaction(transactions, _old, state) {
      if (!transactions.some((tr) => tr.docChanged)) return null;
      return pendingFixup(state, changedRanges(transactions));
    },
  });
}

export function showGhost(view: EditorView, ghost: GhostState & { from: number }): void {
  const meta: GhostMeta = { type: "show", ...ghost };
  view.dispatch(view.state.tr.setMeta(ghostKey, meta).setMeta("addToHistory", false));
}

export function clearGhost(view: EditorView): void {
  const ghost = ghostKey.getState(view.state);
  if (!ghost || ghost.from === null) return;
  view.dispatch(view.state.tr.setMeta(ghostKey, { type: "clear" } satisfies GhostMeta).setMeta("addToHistory", false));
}
