// State of the proposed edits shown in one editor: which edits are shown (pending or
// stale) and where, which batches they came from, and which ids were already accepted
// or rejected. Positions follow later typing through the transaction mapping.
import type { Node as PMNode } from "@tiptap/pm/model";
import { PluginKey, type EditorState, type Transaction } from "@tiptap/pm/state";
import { AnchorContext, anchorEdit, anchorSearchBlock, type AnchoredSpan } from "./anchor.ts";
import { LOG_PREFIX, type ApplicableEdit } from "./applyEdit.ts";
import { FuzzyBudget } from "./findNeedle.ts";
import { isBlockStructured, looksLikeMarkdown } from "./markdownBlocks.ts";
import { markdownSegments } from "./markdownProjection.ts";
import type { CowriterEdit, EditBatch, SearchReplaceBlock } from "./types.ts";

export type EditStatus = "pending" | "stale";

export interface ShownEdit extends ApplicableEdit {
  /** Stored id: batch id + ":" + edit id. */
  key: string;
  batchId: string;
  status: EditStatus;
  from: number;
  to: number;
  /**
   * Where the proposed text is shown: the insertion point, or the end of a replaced
   * span. It follows typing the way the widget does (text typed right there goes
   * before it), so a redraw never moves a widget that mapping placed.
   */
  widgetAt: number;
  recoveredViaAnchor: boolean;
  /** Bumped whenever the entry is replaced by a repeated delivery, so its widget redraws. */
  revision: number;
}

export interface CowriterDiffState {
  /** Shown edits by stored id, in arrival order. */
  edits: ReadonlyMap<string, ShownEdit>;
  batchSources: ReadonlyMap<string, string | undefined>;
  /** Ids already accepted or rejected; a later delivery of them is ignored. */
  resolved: ReadonlySet<string>;
}

export type CowriterDiffAction =
  | { type: "add"; batchId: string; source: string | undefined; entries: ShownEdit[] }
  | { type: "resolve"; keys: string[]; batchId?: string }
  | { type: "clear" };

export const cowriterDiffKey = new PluginKey<CowriterDiffState>("kestroCowriterDiff");

export const emptyCowriterDiffState: CowriterDiffState = {
  edits: new Map(),
  batchSources: new Map(),
  resolved: new Set(),
};

export function storedEditId(batchId: string, editId: string): string {
  return `${batchId}:${editId}`;
}

/** The end of the document's last text block, and the position after the top-level block holding it. */
function lastTextblockEnd(doc: PMNode): { contentEnd: number; afterBlock: number } | null {
  let blockEnd = doc.content.size;
  for (let index = doc.childCount - 1; index >= 0; index--) {
    const block = doc.child(index);
    const blockStart = blockEnd - block.nodeSize;
    let contentEnd: number | null = block.isTextblock ? blockEnd - 1 : null;
    block.descendants((node, pos) => {
      if (node.isTextblock) contentEnd = blockStart + 1 + pos + node.nodeSize - 1;
      return !node.isTextblock;
    });
    if (contentEnd !== null) return { contentEnd, afterBlock: blockEnd };
    blockEnd = blockStart;
  }
  return null;
}

function entryFrom(
  key: string,
  batchId: string,
  edit: CowriterEdit,
  span: AnchoredSpan,
  rich: boolean,
  insertionSpan: boolean,
): ShownEdit {
  return {
    key,
    batchId,
    edit,
    rich,
    insertionSpan,
    status: span.stale ? "stale" : "pending",
    from: span.from,
    to: span.to,
    widgetAt: edit.kind === "insert" ? span.from : span.to,
    recoveredViaAnchor: span.recoveredViaAnchor,
    revision: 0,
  };
}

const KINDS: ReadonlySet<string> = new Set(["insert", "replace", "delete"]);

function optionalString(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function optionalNumber(value: unknown): number | undefined {
  return typeof value === "number" ? value : undefined;
}

/** A positioned edit as the tools describe it, or null (with a warning) when it cannot be one. */
function readEdit(raw: unknown): CowriterEdit | null {
  const value = (raw ?? {}) as Record<string, unknown>;
  const id = value.id;
  const textIsWrong = value.kind !== "delete" && value.text !== undefined && typeof value.text !== "string";
  if (
    typeof raw !== "object" ||
    (typeof id !== "string" && typeof id !== "number") ||
    !KINDS.has(String(value.kind)) ||
    textIsWrong
  ) {
    console.warn(`${LOG_PREFIX} ignored a malformed edit`, raw);
    return null;
  }
  const edit: CowriterEdit = { id: String(id), kind: value.kind as CowriterEdit["kind"] };
  const at = optionalNumber(value.at);
  const from = optionalNumber(value.from);
  const to = optionalNumber(value.to);
  const text = optionalString(value.text);
  const reason = optionalString(value.reason);
  const anchorHint = optionalString(value.anchorHint);
  if (at !== undefined) edit.at = at;
  if (from !== undefined) edit.from = from;
  if (to !== undefined) edit.to = to;
  if (text !== undefined) edit.text = text;
  if (reason !== undefined) edit.reason = reason;
  if (anchorHint !== undefined) edit.anchorHint = anchorHint;
  if (value.offsetBasis === "markdown") edit.offsetBasis = "markdown";
  return edit;
}

function readBlock(raw: unknown): SearchReplaceBlock | null {
  const value = (raw ?? {}) as Record<string, unknown>;
  const id = value.id;
  if (typeof raw !== "object" || (typeof id !== "string" && typeof id !== "number")) {
    console.warn(`${LOG_PREFIX} ignored a malformed search block`, raw);
    return null;
  }
  const block: SearchReplaceBlock = {
    id: String(id),
    searchContent: optionalString(value.searchContent) ?? "",
    replaceContent: optionalString(value.replaceContent) ?? "",
  };
  const reason = optionalString(value.reason);
  if (reason !== undefined) block.reason = reason;
  return block;
}

function listOf(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

/**
 * Anchors every item of a batch against `doc`: search blocks first (as rich replaces or
 * deletes), then the positioned edits. The Markdown projection is computed once.
 */
export function anchorBatch(doc: PMNode, batch: EditBatch, budget = new FuzzyBudget()): ShownEdit[] {
  const ctx = new AnchorContext(doc, markdownSegments(doc), budget);
  const entries: ShownEdit[] = [];
  const batchId = String(batch.batchId);

  for (const raw of listOf(batch.searchReplaceBlocks)) {
    const block = readBlock(raw);
    if (!block) continue;
    const search = block.searchContent;
    const replacement = block.replaceContent;
    const edit: CowriterEdit = {
      id: String(block.id),
      kind: replacement.length === 0 ? "delete" : "replace",
      text: replacement,
      anchorHint: search.slice(0, 40),
    };
    if (block.reason !== undefined) edit.reason = block.reason;
    const span = anchorSearchBlock(ctx, block);
    const insertionSpan = search.length === 0 || span.wholeDocument === true;
    entries.push(entryFrom(storedEditId(batchId, edit.id), batchId, edit, span, true, insertionSpan));
  }

  let docEnd: ReturnType<typeof lastTextblockEnd> | undefined;
  for (const raw of listOf(batch.edits)) {
    const edit = readEdit(raw);
    if (!edit) continue;
    const text = edit.text ?? "";
    const rich = edit.kind !== "delete" && looksLikeMarkdown(text);
    const span = anchorEdit(ctx, edit);
    if (edit.kind === "insert" && !span.stale && isBlockStructured(text)) {
      docEnd ??= lastTextblockEnd(doc);
      if (docEnd && span.from === docEnd.contentEnd) {
        span.from = docEnd.afterBlock;
        span.to = docEnd.afterBlock;
      }
    }
    entries.push(entryFrom(storedEditId(batchId, edit.id), batchId, edit, span, rich, false));
  }
  return entries;
}

/** Ranges of the old document that a transaction touched. Null when it is cheaper to treat all as touched. */
function touchedRanges(tr: Transaction): [number, number][] | null {
  const maps = tr.mapping.maps;
  if (maps.length > 32) return null;
  const ranges: [number, number][] = [];
  maps.forEach((map, index) => {
    const back = index === 0 ? null : tr.mapping.slice(0, index).invert();
    map.forEach((oldStart, oldEnd) => {
      ranges.push(back ? [back.map(oldStart, -1), back.map(oldEnd, 1)] : [oldStart, oldEnd]);
    });
  });
  return ranges;
}

/** Maps every shown edit through a document change; a pending span whose content changed turns stale. */
function mapEdits(edits: ReadonlyMap<string, ShownEdit>, tr: Transaction): Map<string, ShownEdit> {
  const ranges = touchedRanges(tr);
  const mapped = new Map<string, ShownEdit>();
  for (const [key, entry] of edits) {
    const from = tr.mapping.map(entry.from, 1);
    const to = Math.max(from, tr.mapping.map(entry.to, -1));
    const widgetAt = tr.mapping.map(entry.widgetAt, 1);
    let status = entry.status;
    if (status === "pending" && entry.edit.kind !== "insert" && entry.from < entry.to) {
      const touched = ranges === null || ranges.some(([a, b]) => a <= entry.to && b >= entry.from);
      if (touched && !tr.before.slice(entry.from, entry.to).content.eq(tr.doc.slice(from, to).content)) {
        status = "stale";
      }
    }
    mapped.set(
      key,
      from === entry.from && to === entry.to && widgetAt === entry.widgetAt && status === entry.status
        ? entry
        : { ...entry, from, to, widgetAt, status },
    );
  }
  return mapped;
}

export function applyCowriterDiff(tr: Transaction, value: CowriterDiffState): CowriterDiffState {
  const action = tr.getMeta(cowriterDiffKey) as CowriterDiffAction | undefined;
  if (!tr.docChanged && !action) return value;
  let edits: ReadonlyMap<string, ShownEdit> =
    tr.docChanged && value.edits.size > 0 ? mapEdits(value.edits, tr) : value.edits;
  let { batchSources, resolved } = value;

  if (action?.type === "add") {
    const next = new Map(edits);
    for (const entry of action.entries) {
      if (resolved.has(entry.key)) continue;
      const previous = next.get(entry.key);
      next.set(entry.key, previous ? { ...entry, revision: previous.revision + 1 } : entry);
    }
    edits = next;
    batchSources = new Map(batchSources).set(action.batchId, action.source);
  } else if (action?.type === "resolve") {
    const next = new Map(edits);
    const done = new Set(resolved);
    for (const key of action.keys) {
      next.delete(key);
      done.add(key);
    }
    edits = next;
    resolved = done;
    if (action.batchId !== undefined) {
      const sources = new Map(batchSources);
      sources.delete(action.batchId);
      batchSources = sources;
    }
  } else if (action?.type === "clear") {
    const done = new Set(resolved);
    for (const key of edits.keys()) done.add(key);
    edits = new Map();
    resolved = done;
    batchSources = new Map();
  }
  return { edits, batchSources, resolved };
}

export interface ShownEditView {
  id: string;
  edit: CowriterEdit;
  batchId: string;
  status: EditStatus;
  position: { from: number; to: number };
}

/** The shown edits in arrival order. */
export function getShownCowriterEdits(state: EditorState): ShownEditView[] {
  const value = cowriterDiffKey.getState(state);
  if (!value) return [];
  return [...value.edits.values()].map((entry) => ({
    id: entry.key,
    edit: entry.edit,
    batchId: entry.batchId,
    status: entry.status,
    position: { from: entry.from, to: entry.to },
  }));
}

/** Batch id to the source the batch came from. */
export function getCowriterBatchSources(state: EditorState): ReadonlyMap<string, string | undefined> {
  return cowriterDiffKey.getState(state)?.batchSources ?? new Map();
}
