// Test support: a real editor on the document schema with the proposed-edit
// extension, and a compact way to read documents back.
import { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { createEditorExtensions } from "../schema/index.ts";
import { kestroCowriterDiff } from "./cowriterDiff.ts";

export function createTestEditor(html: string): Editor {
  return new Editor({
    element: document.createElement("div"),
    extensions: createEditorExtensions({ extra: [kestroCowriterDiff] }),
    content: html,
  });
}

/** A document as one line per block: "h1 Title", "p text", "ul: a | b", "quote: x". */
export function describeBlocks(doc: PMNode): string[] {
  const lines: string[] = [];
  doc.forEach((block) => {
    const name = block.type.name;
    if (name === "heading") lines.push(`h${block.attrs.level} ${block.textContent}`);
    else if (name === "paragraph") lines.push(`p ${block.textContent}`.trimEnd());
    else if (name === "bulletList" || name === "orderedList") {
      const items: string[] = [];
      block.forEach((item) => items.push(item.textContent));
      lines.push(`${name === "bulletList" ? "ul" : "ol"}: ${items.join(" | ")}`);
    } else if (name === "blockquote") lines.push(`quote: ${block.textContent}`);
    else lines.push(name);
  });
  return lines;
}
