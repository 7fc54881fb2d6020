// The editor's HTML, serialised block by block. An edit replaces only the top-level
// blocks it touches; the others stay the very same node objects from one document to
// the next. Keeping each block's HTML per node makes serialising a long document cost
// the edited blocks plus one string join, instead of building the whole text as DOM
// on every save, journal write and comparison.
import { getHTMLFromFragment } from "@tiptap/core";
import { Fragment, type Node as PMNode } from "@tiptap/pm/model";
import { whenIdle } from "../../core/ui/idle.ts";

const blockHtml = new WeakMap<PMNode, string>();

function htmlOf(block: PMNode): string {
  let part = blockHtml.get(block);
  if (part === undefined) {
    part = getHTMLFromFragment(Fragment.from(block), block.type.schema);
    blockHtml.set(block, part);
  }
  return part;
}

/** Exactly what the editor's own `getHTML()` gives for `doc`. */
export function documentHtml(doc: PMNode): string {
  let html = "";
  doc.forEach((block) => {
    html += htmlOf(block);
  });
  return html;
}

/** Longest stretch of serialising in one idle period: a key arriving meanwhile waits at most this. */
const WARM_SLICE_MS = 3;

/**
 * Serialises a freshly loaded document's blocks in the page's idle periods, a few
 * milliseconds at a time. Otherwise the first save or journal write after opening a long
 * document builds all of it at once, in the middle of the writer's first sentence.
 * Answers the function that stops it.
 */
export function warmDocumentHtml(doc: PMNode, idle: (work: () => void) => () => void = whenIdle): () => void {
  const blocks: PMNode[] = [];
  doc.forEach((block) => {
    if (!blockHtml.has(block)) blocks.push(block);
  });
  let next = 0;
  let cancel = () => {};
  const slice = () => {
    const end = performance.now() + WARM_SLICE_MS;
    while (next < blocks.length && performance.now() < end) htmlOf(blocks[next++]!);
    if (next < blocks.length) cancel = idle(slice);
  };
  if (blocks.length > 0) cancel = idle(slice);
  return () => cancel();
}
