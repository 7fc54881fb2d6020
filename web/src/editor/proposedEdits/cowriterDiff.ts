// The editor extension that shows proposed edit batches in place (removed text struck
// through, added text as a widget) and accepts or rejects them.
import { Extension } from "@tiptap/core";
import type { EditorState, Transaction } from "@tiptap/pm/state";
import { Plugin } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import type { Node as PMNode } from "@tiptap/pm/model";
import { t } from "../../core/i18n/t.ts";
import { authorshipMeta } from "../core/transactionMeta.ts";
import { acceptedEditSource, combinedEditSource } from "./authorship.ts";
import { applyEdit, LOG_PREFIX } from "./applyEdit.ts";
import {
  anchorBatch,
  applyCowriterDiff,
  cowriterDiffKey,
  emptyCowriterDiffState,
  type CowriterDiffAction,
  type CowriterDiffState,
  type ShownEdit,
} from "./cowriterDiffPlugin.ts";
import { isBlockStructured, markdownDisplayText } from "./markdownBlocks.ts";
import type { EditBatch } from "./types.ts";
import "./cowriterDiff.css";

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    kestroCowriterDiff: {
      /** Anchors a batch of proposed edits in the current text and shows it. */
      addCowriterEditBatch: (batch: EditBatch) => ReturnType;
      /** Applies one pending edit (by stored id, batch id + ":" + edit id). */
      acceptCowriterEdit: (id: string) => ReturnType;
      rejectCowriterEdit: (id: string) => ReturnType;
      /** Applies every pending edit in one undoable step and clears all shown edits. */
      acceptAllCowriterEdits: () => ReturnType;
      acceptCowriterBatchEdits: (batchId: string) => ReturnType;
      rejectAllCowriterEdits: () => ReturnType;
    };
  }
}

function diffState(state: EditorState): CowriterDiffState {
  return cowriterDiffKey.getState(state) ?? emptyCowriterDiffState;
}

function setAction(tr: Transaction, action: CowriterDiffAction): void {
  tr.setMeta(cowriterDiffKey, action);
}

function addedWidget(entry: ShownEdit): HTMLElement {
  const span = document.createElement("span");
  span.className = entry.status === "stale" ? "cw-diff cw-added cw-stale" : "cw-diff cw-added";
  span.setAttribute("tabindex", "0");
  span.setAttribute("contenteditable", "false");
  span.setAttribute("data-cw-edit-id", entry.key);
  span.setAttribute("data-cw-batch-id", entry.batchId);
  span.setAttribute("aria-label", t("batches.edit.added"));
  if (entry.status === "stale") span.title = t("batches.edit.stale");
  const text = entry.edit.text ?? "";
  // Line breaks as elements, so a multi-line proposal reads as lines whatever the
  // surrounding white-space rules are.
  (entry.rich ? markdownDisplayText(text) : text).split("\n").forEach((line, index) => {
    if (index > 0) span.appendChild(document.createElement("br"));
    if (line.length > 0) span.appendChild(document.createTextNode(line));
  });
  return span;
}

function buildDecorations(doc: PMNode, value: CowriterDiffState): DecorationSet {
  if (value.edits.size === 0) return DecorationSet.empty;
  const size = doc.content.size;
  const decorations: Decoration[] = [];
  const removedLabel = t("batches.edit.removed");
  const staleTitle = t("batches.edit.stale");
  for (const entry of value.edits.values()) {
    const from = Math.max(0, Math.min(size, entry.from));
    const to = Math.max(from, Math.min(size, entry.to));
    const stale = entry.status === "stale";
    const { kind } = entry.edit;
    if ((kind === "delete" || kind === "replace") && to > from) {
      const attrs: Record<string, string> = {
        class: stale ? "cw-diff cw-removed cw-stale" : "cw-diff cw-removed",
        tabindex: "0",
        "data-cw-edit-id": entry.key,
        "data-cw-batch-id": entry.batchId,
        "aria-label": removedLabel,
      };
      if (stale) attrs.title = staleTitle;
      decorations.push(Decoration.inline(from, to, attrs));
    }
    if ((kind === "insert" || kind === "replace") && (entry.edit.text ?? "").length > 0) {
      decorations.push(
        Decoration.widget(Math.max(0, Math.min(size, entry.widgetAt)), () => addedWidget(entry), {
          side: 1,
          key: `cw-add-${entry.key}#${entry.status}#${entry.revision}`,
          ignoreSelection: true,
        }),
      );
    }
  }
  return DecorationSet.create(doc, decorations);
}

/** Plugin state plus its decorations, computed once per state. */
const decorationCache = new WeakMap<CowriterDiffState, { doc: PMNode; set: DecorationSet }>();

function sameStatuses(a: CowriterDiffState, b: CowriterDiffState): boolean {
  if (a.edits.size !== b.edits.size) return false;
  for (const [key, entry] of b.edits) if (a.edits.get(key)?.status !== entry.status) return false;
  return true;
}

/**
 * Typing only moves the shown edits: their decorations are mapped instead of rebuilt,
 * which keeps a keystroke cheap on a long document with many edits shown.
 */
function applyState(tr: Transaction, value: CowriterDiffState): CowriterDiffState {
  const next = applyCowriterDiff(tr, value);
  if (next !== value && tr.docChanged && !tr.getMeta(cowriterDiffKey) && sameStatuses(value, next)) {
    const cached = decorationCache.get(value);
    if (cached && cached.doc === tr.before) decorationCache.set(next, { doc: tr.doc, set: cached.set.map(tr.mapping, tr.doc) });
  }
  return next;
}

function decorationsFor(state: EditorState): DecorationSet {
  const value = diffState(state);
  const cached = decorationCache.get(value);
  if (cached && cached.doc === state.doc) return cached.set;
  const set = buildDecorations(state.doc, value);
  decorationCache.set(value, { doc: state.doc, set });
  return set;
}

/** Block key used to group edits in accept-all: the innermost block whose parent holds paragraphs. */
function groupKey(doc: PMNode, pos: number): number {
  const $pos = doc.resolve(Math.max(0, Math.min(doc.content.size, pos)));
  const paragraph = doc.type.schema.nodes.paragraph;
  for (let depth = $pos.depth; depth >= 1; depth--) {
    if (paragraph && $pos.node(depth - 1).type.contentMatch.matchType(paragraph)) return $pos.before(depth);
  }
  return pos;
}

/**
 * Applies the pending edits among `entries` to `tr`, last first, in one transaction.
 * Returns the entries that were applied (dropped ones are left out).
 */
function applyPending(tr: Transaction, entries: ShownEdit[]): ShownEdit[] {
  const doc = tr.before;
  const pending = entries.filter((entry) => entry.status === "pending").sort((a, b) => b.from - a.from || b.to - a.to);

  // A block rewritten as Markdown blocks takes precedence over smaller fixes in the same block.
  const groups = new Map<number, ShownEdit[]>();
  for (const entry of pending) {
    const key = groupKey(doc, entry.from);
    const group = groups.get(key);
    if (group) group.push(entry);
    else groups.set(key, [entry]);
  }
  const dropped = new Set<ShownEdit>();
  for (const group of groups.values()) {
    if (group.length < 2) continue;
    const rewrite = group.find(
      (entry) => entry.rich && entry.edit.kind === "replace" && isBlockStructured(entry.edit.text ?? ""),
    );
    if (!rewrite) continue;
    for (const entry of group) if (entry !== rewrite) dropped.add(entry);
  }
  if (dropped.size > 0) {
    console.warn(`${LOG_PREFIX} acceptAll: dropped edits sharing a block with a block-structured rewrite`, dropped.size);
  }

  // Positions are those of the state the command started from; the transaction may
  // already hold steps of a chained command, so map through all of them.
  const applied: ShownEdit[] = [];
  for (const entry of pending) {
    if (dropped.has(entry)) continue;
    const from = tr.mapping.map(entry.from, 1);
    const to = Math.max(from, tr.mapping.map(entry.to, -1));
    if (applyEdit(tr, entry, from, to)) applied.push(entry);
  }
  return applied;
}

export const kestroCowriterDiff = Extension.create({
  name: "kestroCowriterDiff",

  addCommands() {
    return {
      addCowriterEditBatch:
        (batch) =>
        ({ tr, dispatch }) => {
          if (dispatch) {
            const entries = anchorBatch(tr.doc, batch);
            setAction(tr, { type: "add", batchId: String(batch.batchId), source: batch.source, entries });
            tr.setMeta("addToHistory", false);
          }
          return true;
        },

      acceptCowriterEdit:
        (id) =>
        ({ state, tr, dispatch }) => {
          const value = diffState(state);
          const entry = value.edits.get(id);
          if (!entry || entry.status !== "pending") return false;
          if (dispatch) {
            const from = tr.mapping.map(entry.from, 1);
            const to = Math.max(from, tr.mapping.map(entry.to, -1));
            applyEdit(tr, entry, from, to);
            tr.setMeta(authorshipMeta(acceptedEditSource(value.batchSources.get(entry.batchId))), true);
            setAction(tr, { type: "resolve", keys: [id] });
          }
          return true;
        },

      rejectCowriterEdit:
        (id) =>
        ({ state, tr, dispatch }) => {
          if (!diffState(state).edits.has(id)) return false;
          if (dispatch) {
            setAction(tr, { type: "resolve", keys: [id] });
            tr.setMeta("addToHistory", false);
          }
          return true;
        },

      acceptAllCowriterEdits:
        () =>
        ({ state, tr, dispatch }) => {
          const value = diffState(state);
          if (value.edits.size === 0) return false;
          if (dispatch) {
            const applied = applyPending(tr, [...value.edits.values()]);
            const sources = applied.map((entry) => value.batchSources.get(entry.batchId));
            tr.setMeta(authorshipMeta(combinedEditSource(sources)), true);
            setAction(tr, { type: "clear" });
          }
          return true;
        },

      acceptCowriterBatchEdits:
        (batchId) =>
        ({ state, tr, dispatch }) => {
          const value = diffState(state);
          const ofBatch = [...value.edits.values()].filter((entry) => entry.batchId === batchId);
          if (!ofBatch.some((entry) => entry.status === "pending")) return false;
          if (dispatch) {
            applyPending(tr, ofBatch);
            tr.setMeta(authorshipMeta(acceptedEditSource(value.batchSources.get(batchId))), true);
            setAction(tr, { type: "resolve", keys: ofBatch.map((entry) => entry.key), batchId });
          }
          return true;
        },

      rejectAllCowriterEdits:
        () =>
        ({ tr, dispatch }) => {
          if (dispatch) {
            setAction(tr, { type: "clear" });
            tr.setMeta("addToHistory", false);
          }
          return true;
        },
    };
  },

  addProseMirrorPlugins() {
    return [
      new Plugin<CowriterDiffState>({
        key: cowriterDiffKey,
        state: {
          init: () => emptyCowriterDiffState,
          apply: applyState,
        },
        props: {
          decorations: decorationsFor,
        },
      }),
    ];
  },
});
