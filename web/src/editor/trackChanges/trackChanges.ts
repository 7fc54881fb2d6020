// Suggesting mode: the writer's typing, deleting, single-line pasting, IME
// composition and cutting are kept as suggestions (text marked inserted or deleted,
// with author and time) instead of changing the text, and suggestions are accepted
// or rejected one at a time or all together. With the mode off, new text never takes
// a suggestion mark from its neighbours.
import { Extension, type Command } from "@tiptap/core";
import { Plugin, PluginKey, TextSelection, type EditorState, type Transaction } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";
import { AUTHORSHIP_SUPPRESS, authorshipMeta, TRACKED_CHANGE, type TrackedChangeKind } from "../core/transactionMeta.ts";
import { isInternalPaste } from "../core/internalClipboard.ts";
import {
  insertTracked,
  isTrackMark,
  markDeleted,
  newAttrs,
  plainMarksAt,
  rangeHasText,
  resolveSuggestions,
  type SuggestingUser,
} from "./suggestionOps.ts";

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    trackChanges: {
      setSuggesting: (enabled: boolean) => ReturnType;
      setSuggestingUser: (user: SuggestingUser | null) => ReturnType;
      acceptSuggestion: (id: string) => ReturnType;
      rejectSuggestion: (id: string) => ReturnType;
      acceptAllSuggestions: () => ReturnType;
      rejectAllSuggestions: () => ReturnType;
    };
  }
}

/**
 * Whether tracking is on and for whom. It lives beside the editor, not in the
 * editor state, because loading a document builds a fresh state.
 */
interface TrackConfig {
  enabled: boolean;
  user: SuggestingUser | null;
}

interface TrackState {
  config: TrackConfig;
  /** Text composed by an input method since it started, waiting to be marked when it ends. */
  composed: { from: number; to: number } | null;
}

type TrackAction = { composedDone?: true };

export const trackChangesKey = new PluginKey<TrackState>("trackChanges");

const offConfig: TrackConfig = { enabled: false, user: null };

function trackState(state: EditorState): TrackState {
  return trackChangesKey.getState(state) ?? { config: offConfig, composed: null };
}

/** The user suggestions are made as, when tracking is on. */
function tracking(state: EditorState): SuggestingUser | null {
  const { config } = trackState(state);
  return config.enabled && config.user ? config.user : null;
}

function tag(tr: Transaction, kind: TrackedChangeKind): Transaction {
  return tr.setMeta(TRACKED_CHANGE, kind);
}

/** The ranges of new content a transaction inserted, in its final positions. */
function insertedRanges(tr: Transaction): Array<{ from: number; to: number }> {
  const ranges: Array<{ from: number; to: number }> = [];
  tr.mapping.maps.forEach((map, index) => {
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      if (newEnd <= newStart) return;
      const rest = tr.mapping.slice(index + 1);
      const from = rest.map(newStart, 1);
      const to = rest.map(newEnd, -1);
      if (to > from) ranges.push({ from, to });
    });
  });
  return ranges;
}

function grow(range: { from: number; to: number } | null, add: { from: number; to: number }) {
  return range ? { from: Math.min(range.from, add.from), to: Math.max(range.to, add.to) } : add;
}

function applyTrackState(tr: Transaction, value: TrackState): TrackState {
  const action = tr.getMeta(trackChangesKey) as TrackAction | undefined;
  let next = value;
  if (tr.docChanged && next.composed) {
    const from = tr.mapping.map(next.composed.from, -1);
    const to = tr.mapping.map(next.composed.to, 1);
    next = { ...next, composed: to > from ? { from, to } : null };
  }
  if (tr.getMeta("composition") && tr.docChanged) {
    let composed = next.composed;
    for (const range of insertedRanges(tr)) composed = grow(composed, range);
    next = { ...next, composed };
  }
  if (action?.composedDone) next = { ...next, composed: null };
  return next;
}

/**
 * Marks what an input method composed, once the composition is over: as the writer's
 * suggestion in suggesting mode; otherwise it only loses the suggestion marks it may
 * have taken from the text beside it.
 */
function finishComposition(view: EditorView): void {
  if (view.composing) return;
  const { composed } = trackState(view.state);
  if (!composed) return;
  const tr = view.state.tr.setMeta(trackChangesKey, { composedDone: true } satisfies TrackAction);
  const size = tr.doc.content.size;
  const from = Math.max(0, Math.min(size, composed.from));
  const to = Math.max(from, Math.min(size, composed.to));
  const user = tracking(view.state);
  if (to > from) {
    const { tcInsertion, tcDeletion } = tr.doc.type.schema.marks;
    tr.removeMark(from, to, tcDeletion);
    if (user) {
      const $from = tr.doc.resolve(from);
      const before = $from.nodeBefore?.isText ? tcInsertion!.isInSet($from.nodeBefore.marks) : undefined;
      const attrs = before && before.attrs.author === user.id ? before.attrs : newAttrs(user);
      tr.addMark(from, to, tcInsertion!.create(attrs));
      tag(tr, "suggest");
    } else {
      tr.removeMark(from, to, tcInsertion);
    }
  }
  // Only marks change: the composed text was recorded as it was typed.
  tr.setMeta(AUTHORSHIP_SUPPRESS, true);
  view.dispatch(tr);
}

function handleBackspaceOrDelete(view: EditorView, forward: boolean): boolean {
  const user = tracking(view.state);
  if (!user) return false;
  const { state } = view;
  const { selection } = state;
  if (!selection.empty) {
    if (!rangeHasText(state.doc, selection.from, selection.to)) return false;
    const tr = state.tr;
    markDeleted(tr, selection.from, selection.to, user);
    view.dispatch(tag(tr, "suggest").scrollIntoView());
    return true;
  }
  const $pos = selection.$from;
  if (!$pos.parent.isTextblock) return false;
  // Blocks are not joined in suggesting mode.
  if (forward ? $pos.parentOffset === $pos.parent.content.size : $pos.parentOffset === 0) return true;
  const node = forward ? $pos.nodeAfter : $pos.nodeBefore;
  if (!node?.isText) return false;
  const text = node.text ?? "";
  // One character, a surrogate pair counted whole.
  const unit = forward ? text.charCodeAt(0) : text.charCodeAt(text.length - 1);
  const width = forward ? (unit >= 0xd800 && unit <= 0xdbff && text.length > 1 ? 2 : 1) : unit >= 0xdc00 && unit <= 0xdfff && text.length > 1 ? 2 : 1;
  const from = forward ? $pos.pos : $pos.pos - width;
  const to = forward ? $pos.pos + width : $pos.pos;
  const marks = node.marks;
  const tr = state.tr;
  if (marks.some((m) => m.type.name === "tcDeletion")) {
    tr.setSelection(TextSelection.create(tr.doc, forward ? to : from));
    view.dispatch(tr.scrollIntoView());
    return true;
  }
  const wasInsertion = marks.some((m) => m.type.name === "tcInsertion");
  markDeleted(tr, from, to, user);
  if (forward && !wasInsertion) tr.setSelection(TextSelection.create(tr.doc, tr.mapping.map(to)));
  view.dispatch(tag(tr, "suggest").scrollIntoView());
  return true;
}

export const TrackChanges = Extension.create<Record<string, never>, { config: TrackConfig }>({
  name: "trackChanges",
  // Ahead of input rules and the base keymap, so no edit slips through untracked.
  priority: 1000,

  addStorage() {
    return { config: { ...offConfig } };
  },

  addCommands() {
    const config = () => this.storage.config;
    const review =
      (id: string | null, accept: boolean): Command =>
      ({ tr, dispatch }) => {
        const done = resolveSuggestions(tr, id, accept);
        if (done && dispatch) tag(tr, "review");
        return done;
      };
    return {
      setSuggesting:
        (enabled) =>
        ({ dispatch }) => {
          if (dispatch) config().enabled = enabled;
          return true;
        },
      setSuggestingUser:
        (user) =>
        ({ dispatch }) => {
          if (dispatch) config().user = user;
          return true;
        },
      acceptSuggestion: (id) => review(id, true),
      rejectSuggestion: (id) => review(id, false),
      acceptAllSuggestions: () => review(null, true),
      rejectAllSuggestions: () => review(null, false),
    };
  },

  addProseMirrorPlugins() {
    const config = this.storage.config;
    let view: EditorView | null = null;
    let finishTimer: ReturnType<typeof setTimeout> | null = null;
    const scheduleFinish = () => {
      if (finishTimer) clearTimeout(finishTimer);
      finishTimer = setTimeout(() => {
        finishTimer = null;
        if (view && !view.isDestroyed) finishComposition(view);
      }, 0);
    };

    return [
      new Plugin<TrackState>({
        key: trackChangesKey,
        state: {
          init: () => ({ config, composed: null }),
          apply: applyTrackState,
        },
        view(editorView) {
          view = editorView;
          return {
            update(v) {
              if (!v.composing && trackState(v.state).composed) scheduleFinish();
            },
            destroy() {
              if (finishTimer) clearTimeout(finishTimer);
              view = null;
            },
          };
        },
        // Cutting copies first (ProseMirror's handler), then would delete: in
        // suggesting mode the range is marked deleted instead.
        filterTransaction(tr, state) {
          if (tr.getMeta("uiEvent") !== "cut" || tr.getMeta(TRACKED_CHANGE)) return true;
          const user = tracking(state);
          if (!user || !view) return true;
          const { from, to } = state.selection;
          if (!rangeHasText(state.doc, from, to)) return true;
          const target = view;
          queueMicrotask(() => {
            if (target.isDestroyed || target.state.doc !== state.doc) return;
            const cut = target.state.tr;
            markDeleted(cut, from, to, user);
            target.dispatch(tag(cut, "suggest").setMeta("uiEvent", "cut").scrollIntoView());
          });
          return false;
        },
        props: {
          handleTextInput(editorView, from, to, text) {
            // During composition the input method owns the text: it is marked when the composition ends.
            if (editorView.composing) return false;
            const user = tracking(editorView.state);
            const tr = editorView.state.tr;
            if (user) {
              insertTracked(tr, from, to, text, user);
              editorView.dispatch(tag(tr, "suggest").scrollIntoView());
              return true;
            }
            const inherited = tr.storedMarks ?? tr.doc.resolve(from).marks();
            if (!inherited.some(isTrackMark)) return false;
            tr.replaceWith(from, to, tr.doc.type.schema.text(text, plainMarksAt(tr, from)));
            editorView.dispatch(tr.scrollIntoView());
            return true;
          },
          handleKeyDown(editorView, event) {
            if (event.isComposing) return false;
            if (event.key === "Backspace") return handleBackspaceOrDelete(editorView, false);
            if (event.key === "Delete") return handleBackspaceOrDelete(editorView, true);
            return false;
          },
          handlePaste(editorView, event) {
            const user = tracking(editorView.state);
            if (!user) return false;
            const text = event.clipboardData?.getData("text/plain") ?? "";
            // Several lines (or no plain text) paste as they are, untracked.
            if (text === "" || /[\r\n]/.test(text)) return false;
            const { from, to } = editorView.state.selection;
            const tr = editorView.state.tr;
            insertTracked(tr, from, to, text, user);
            tr.setMeta("paste", true).setMeta("uiEvent", "paste");
            if (!isInternalPaste(event)) tr.setMeta(authorshipMeta("externalPaste"), true);
            editorView.dispatch(tag(tr, "suggest").scrollIntoView());
            return true;
          },
          handleDOMEvents: {
            // Text selected when a composition starts is the text it replaces: it is marked
            // deleted first and the composition goes after it.
            compositionstart(editorView) {
              const user = tracking(editorView.state);
              const { selection } = editorView.state;
              if (!user || selection.empty || !rangeHasText(editorView.state.doc, selection.from, selection.to)) return false;
              const tr = editorView.state.tr;
              const end = markDeleted(tr, selection.from, selection.to, user);
              tr.setSelection(TextSelection.create(tr.doc, end));
              editorView.dispatch(tag(tr, "suggest"));
              return false;
            },
            compositionend() {
              scheduleFinish();
              return false;
            },
          },
        },
      }),
    ];
  },
});
