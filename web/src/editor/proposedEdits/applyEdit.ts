// Applying one accepted edit to the document: heading-aware deletes (a heading is never
// merged into a paragraph), plain replacements that keep the replaced text's marks, and
// rich insertions and replacements that turn Markdown into real blocks.
import { Fragment, type Mark, type Node as PMNode, type ResolvedPos, type Schema } from "@tiptap/pm/model";
import { Transform } from "@tiptap/pm/transform";
import { recordCitations, restoreCitations, touchedRegion } from "./citations.ts";
import { isBlockStructured, markdownToBlocks } from "./markdownBlocks.ts";
import type { CowriterEdit } from "./types.ts";

export const LOG_PREFIX = "[cowriter]";

function inHeading($pos: ResolvedPos): boolean {
  return $pos.parent.type.name === "heading";
}

function isHeading(node: PMNode): boolean {
  return node.type.name === "heading";
}

function paragraphType(schema: Schema) {
  const paragraph = schema.nodes.paragraph;
  if (!paragraph) throw new Error("schema has no paragraph");
  return paragraph;
}

/** Inline nodes are wrapped in a paragraph where the position does not take inline content. */
function insertInline(tr: Transform, pos: number, nodes: readonly PMNode[]): void {
  if (nodes.length === 0) return;
  const $pos = tr.doc.resolve(pos);
  const content = Fragment.fromArray([...nodes]);
  if ($pos.parent.inlineContent) tr.insert(pos, content);
  else tr.insert(pos, paragraphType(tr.doc.type.schema).create(null, content));
}

/**
 * Deletes [from, to). Within one block, or when no end lies in a heading, a plain delete;
 * otherwise the end blocks are trimmed (or removed whole) and the blocks between removed,
 * so a heading never swallows the paragraph after it. `keepFromBlock` keeps the block
 * holding `from` even when it empties (replacement text goes there).
 */
export function headingAwareDelete(tr: Transform, from: number, to: number, keepFromBlock: boolean): void {
  if (to <= from) return;
  const $from = tr.doc.resolve(from);
  const $to = tr.doc.resolve(to);
  if ($from.sameParent($to) || (!inHeading($from) && !inHeading($to))) {
    tr.delete(from, to);
    return;
  }
  const stepsBefore = tr.steps.length;
  if ($to.depth > 0) {
    if (to >= $to.end()) tr.deleteRange($to.before(), $to.after());
    else if (to > $to.start()) tr.delete($to.start(), to);
  }
  const betweenFrom = $from.depth > 0 ? $from.after() : from;
  const betweenTo = $to.depth > 0 ? $to.before() : to;
  if (betweenTo > betweenFrom) tr.deleteRange(betweenFrom, betweenTo);

  const mappedFrom = tr.mapping.slice(stepsBefore).map(from, -1);
  const $f = tr.doc.resolve(mappedFrom);
  if ($f.depth === 0) return;
  const wholeBlock = mappedFrom === $f.start() && !keepFromBlock && tr.doc.childCount > 1;
  if (wholeBlock) tr.deleteRange($f.before(), $f.after());
  else if ($f.end() > mappedFrom) tr.delete(mappedFrom, $f.end());
}

/** Marks carried by every text node in the span (the marks at `from` when it holds no text). */
function sharedMarks(doc: PMNode, from: number, to: number): readonly Mark[] {
  let shared: readonly Mark[] | null = null;
  doc.nodesBetween(from, to, (node) => {
    if (!node.isText) return true;
    shared = shared === null ? node.marks : shared.filter((mark) => mark.isInSet(node.marks));
    return false;
  });
  return shared ?? doc.resolve(from).marks();
}

/** Replaces the span with plain text carrying the marks its old text shared. */
export function plainReplace(tr: Transform, from: number, to: number, text: string): void {
  const { schema } = tr.doc.type;
  const marks = sharedMarks(tr.doc, from, to);
  const $from = tr.doc.resolve(from);
  const $to = tr.doc.resolve(to);
  if (!$from.sameParent($to) && (inHeading($from) || inHeading($to))) {
    const stepsBefore = tr.steps.length;
    headingAwareDelete(tr, from, to, true);
    if (text.length > 0) insertInline(tr, tr.mapping.slice(stepsBefore).map(from, -1), [schema.text(text, marks)]);
    return;
  }
  if (text.length > 0) {
    if ($from.parent.inlineContent) tr.replaceWith(from, to, schema.text(text, marks));
    else {
      tr.delete(from, to);
      insertInline(tr, from, [schema.text(text, marks)]);
    }
  } else tr.delete(from, to);
}

/** Plain text inserted at a position, with the marks found there. */
export function plainInsert(tr: Transform, pos: number, text: string): void {
  if (text.length === 0) return;
  insertInline(tr, pos, [tr.doc.type.schema.text(text, tr.doc.resolve(pos).marks())]);
}

/** Whether some inline content lies in [from, to). */
function hasInlineBetween(doc: PMNode, from: number, to: number): boolean {
  if (to <= from) return false;
  let found = false;
  doc.nodesBetween(from, to, (node, pos) => {
    if (found) return false;
    if (node.isInline) {
      if (Math.min(to, pos + node.nodeSize) > Math.max(from, pos)) found = true;
      return false;
    }
    return true;
  });
  return found;
}

/** The span starts in the first top-level block, ends in the last, and leaves no inline content outside. */
function coversWholeDocument(doc: PMNode, from: number, to: number): boolean {
  const first = doc.firstChild;
  const last = doc.lastChild;
  if (!first || !last) return true;
  if (from > first.nodeSize || to < doc.content.size - last.nodeSize) return false;
  return !hasInlineBetween(doc, 0, from) && !hasInlineBetween(doc, to, doc.content.size);
}

/**
 * Replaces the blocks that enclose [from, to) with `blocks`, keeping the text before
 * `from` and after `to` (merged into the first and last new block where that cannot
 * turn a heading into a paragraph or the reverse). Works at the shallowest depth that
 * still accepts paragraphs, moving outwards when the parent refuses the result.
 */
export function replaceEnclosingBlockRange(tr: Transform, from: number, to: number, blocks: readonly PMNode[]): boolean {
  const doc = tr.doc;
  const paragraph = paragraphType(doc.type.schema);
  const $from = doc.resolve(from);
  const $to = doc.resolve(to);
  const startDepth = Math.min($from.sharedDepth(to) + 1, $from.depth, $to.depth);
  const leafText = (node: PMNode) => String(node.attrs.rendered ?? "");

  for (let depth = startDepth; depth >= 1; depth--) {
    const parent = $from.node(depth - 1);
    if (!parent.type.contentMatch.matchType(paragraph)) continue;
    const fromBlock = $from.node(depth);
    const toBlock = $to.node(depth);

    const head = fromBlock.isTextblock
      ? fromBlock.content.cut(0, from - $from.start(depth))
      : textFragment(doc, doc.textBetween($from.start(depth), from, " ", leafText));
    const tail = toBlock.isTextblock
      ? toBlock.content.cut(to - $to.start(depth))
      : textFragment(doc, doc.textBetween(to, $to.end(depth), " ", leafText));

    const nodes = [...blocks];
    if (head.size > 0) {
      const first = nodes[0];
      if (first && first.isTextblock && !isHeading(first) && !isHeading(fromBlock) && from !== $from.end(depth)) {
        nodes[0] = first.copy(head.append(first.content));
      } else {
        nodes.unshift(fromBlock.isTextblock ? fromBlock.type.create(fromBlock.attrs, head) : paragraph.create(null, head));
      }
    }
    if (tail.size > 0) {
      const lastIndex = nodes.length - 1;
      const last = nodes[lastIndex];
      if (last && last.isTextblock && !isHeading(last) && !isHeading(toBlock) && to !== $to.start(depth)) {
        nodes[lastIndex] = last.copy(last.content.append(tail));
      } else {
        nodes.push(toBlock.isTextblock ? toBlock.type.create(toBlock.attrs, tail) : paragraph.create(null, tail));
      }
    }

    const attempts = [nodes];
    const first = nodes[0];
    attempts.push(
      first && first.isTextblock
        ? [paragraph.create(null, first.content), ...nodes.slice(1)]
        : [paragraph.create(), ...nodes],
    );
    const startIndex = $from.index(depth - 1);
    const endIndex = $to.indexAfter(depth - 1);
    for (const attempt of attempts) {
      const content = Fragment.fromArray(attempt);
      if (parent.canReplace(startIndex, endIndex, content)) {
        tr.replaceWith($from.before(depth), $to.after(depth), content);
        return true;
      }
    }
  }
  return false;
}

function textFragment(doc: PMNode, text: string): Fragment {
  return text.length > 0 ? Fragment.from(doc.type.schema.text(text)) : Fragment.empty;
}

/** Blocks inserted at a position: between blocks as they are, inside a text block by splitting it. */
function insertBlocks(tr: Transform, pos: number, blocks: readonly PMNode[]): void {
  const $pos = tr.doc.resolve(pos);
  let at = pos;
  if ($pos.parent.isTextblock && $pos.depth > 0) {
    if ($pos.parentOffset === $pos.parent.content.size) at = $pos.after();
    else if ($pos.parentOffset === 0) at = $pos.before();
    else {
      tr.split(pos);
      at = pos + 1;
    }
  }
  tr.insert(at, Fragment.fromArray([...blocks]));
}

/** Every inline node of the Markdown's blocks, the blocks joined by a space. */
function inlineContentOf(markdown: string, schema: Schema): PMNode[] {
  const out: PMNode[] = [];
  const visit = (node: PMNode) => {
    if (node.isTextblock) {
      if (out.length > 0 && node.content.size > 0) out.push(schema.text(" "));
      node.content.forEach((child) => out.push(child));
    } else node.content.forEach(visit);
  };
  for (const block of markdownToBlocks(markdown, schema)) visit(block);
  return out;
}

/** Runs `work` on a scratch transform and commits its steps only when it succeeds. */
function attempt(tr: Transform, work: (scratch: Transform) => void): boolean {
  const scratch = new Transform(tr.doc);
  work(scratch);
  for (const step of scratch.steps) tr.step(step);
  return true;
}

/**
 * Markdown text inserted at `from` (insertion) or replacing [from, to). Blocks first;
 * a failure there falls back to inline text; citations and the bibliography that the
 * rewrite removed are restored afterwards. False when even the inline path failed.
 */
export function richApply(tr: Transform, from: number, to: number, text: string, replace: boolean): boolean {
  const { schema } = tr.doc.type;
  const blockPath = isBlockStructured(text);
  const wholeDocument = blockPath && replace && coversWholeDocument(tr.doc, from, to);
  const region = wholeDocument ? { from: 0, to: tr.doc.content.size } : touchedRegion(tr.doc, from, to);
  const record = recordCitations(tr, region.from, region.to);
  let applied = false;

  if (blockPath) {
    try {
      applied = attempt(tr, (t) => {
        const blocks = markdownToBlocks(text, schema);
        if (blocks.length === 0) throw new Error("no blocks");
        if (wholeDocument) t.replaceWith(0, t.doc.content.size, blocks);
        else if (replace) {
          if (!replaceEnclosingBlockRange(t, from, to, blocks)) throw new Error("no valid block depth for replacement");
        } else insertBlocks(t, from, blocks);
      });
    } catch (error) {
      console.warn(`${LOG_PREFIX} applyRichInsert: block path failed, trying inline`, error);
    }
  }

  if (!applied) {
    try {
      applied = attempt(tr, (t) => {
        const inline = inlineContentOf(text, schema);
        const $from = t.doc.resolve(from);
        const $to = t.doc.resolve(to);
        if (replace && !$from.sameParent($to) && (inHeading($from) || inHeading($to))) {
          const startsAtHeading = inHeading($from) && from === $from.start();
          const block = startsAtHeading
            ? $from.parent.type.create($from.parent.attrs, inline)
            : paragraphType(schema).create(null, inline);
          if (replaceEnclosingBlockRange(t, from, to, [block])) return;
        }
        const stepsBefore = t.steps.length;
        if (replace) headingAwareDelete(t, from, to, inline.length > 0);
        insertInline(t, t.mapping.slice(stepsBefore).map(from, -1), inline);
      });
    } catch (error) {
      console.warn(`${LOG_PREFIX} applyRichInsert: dropped an edit (inline path failed)`, error);
      return false;
    }
  }

  restoreCitations(tr, record);
  return applied;
}

/** What the accepting code needs to know about a shown edit. */
export interface ApplicableEdit {
  edit: CowriterEdit;
  rich: boolean;
  /** Added with an empty span (an append, or a blank document's rewrite): applied as a rich replacement there. */
  insertionSpan: boolean;
}

/**
 * Applies one edit at [from, to) (already mapped to the current document). Each edit
 * runs on its own scratch transform, so a failure leaves the document as it was.
 * Returns false when the edit was dropped.
 */
export function applyEdit(tr: Transform, item: ApplicableEdit, rawFrom: number, rawTo: number): boolean {
  const size = tr.doc.content.size;
  const from = Math.max(0, Math.min(size, rawFrom));
  const to = Math.max(from, Math.min(size, rawTo));
  const { edit } = item;
  const text = edit.text ?? "";
  try {
    switch (edit.kind) {
      case "delete":
        return attempt(tr, (t) => headingAwareDelete(t, from, to, false));
      case "insert":
        if (item.rich) return richApply(tr, from, from, text, false);
        return attempt(tr, (t) => plainInsert(t, from, text));
      case "replace":
        if (item.insertionSpan) return richApply(tr, from, to, text, true);
        if (from === to && text.length > 0) {
          console.warn(`${LOG_PREFIX} accept: dropped a replace whose span was consumed by a prior edit`);
          return true;
        }
        if (text.length === 0) return attempt(tr, (t) => headingAwareDelete(t, from, to, false));
        if (item.rich) return richApply(tr, from, to, text, true);
        return attempt(tr, (t) => plainReplace(t, from, to, text));
    }
  } catch (error) {
    console.warn(`${LOG_PREFIX} accept: dropped an edit that could not be applied`, error);
    return false;
  }
  return false;
}
