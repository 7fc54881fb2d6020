// The editor's HTML, serialised block by block. An edit replaces only the top-level
// blocks it touches; the others stay the very same node objects from one document to
// the next. Keeping each block's HTML per node makes serialising a long document cost
// the edited blocks plus one string join, instead of building the whole text as DOM
// on every save, journal write and comparison.
import { getHTMLFromFragment } from "@tiptap/core";
import { Fragment, type Node as PMNode } from "@tiptap/pm/model";

const blockHtml = new WeakMap<PMNode, string>();

/** Exactly what the editor's own `getHTML()` gives for `doc`. */
export function documentHtml(doc: PMNode): string {
  const schema = doc.type.schema;
  let html = "";
  doc.forEach((block) => {
    let part = blockHtml.get(block);
    if (part === undefined) {
      part = getHTMLFromFragment(Fragment.from(block), schema);
      blockHtml.set(block, part);
    }
    html += part;
  });
  return html;
}
