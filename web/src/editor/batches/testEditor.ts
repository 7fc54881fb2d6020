// Test support: a real editor with the proposed-edit extension, and small helpers to
// read documents back in a compact form.
import { Editor, Node, mergeAttributes } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import type { Node as PMNode } from "@tiptap/pm/model";
import { kestroCowriterDiff } from "./cowriterDiff.ts";

// Stand-ins for the citation and bibliography nodes, enough to carry their attributes.
const TestCitation = Node.create({
  name: "citation",
  group: "inline",
  inline: true,
  atom: true,
  addAttributes() {
    return {
      citationId: { default: null, parseHTML: (el) => el.getAttribute("data-kestro-citation") },
      rendered: { default: "", parseHTML: (el) => el.textContent ?? "" },
    };
  },
  parseHTML: () => [{ tag: "span[data-kestro-citation]" }],
  renderHTML: ({ node, HTMLAttributes }) => [
    "span",
    mergeAttributes(HTMLAttributes, { "data-kestro-citation": node.attrs.citationId }),
    String(node.attrs.rendered),
  ],
});

const TestBibliography = Node.create({
  name: "bibliography",
  group: "block",
  atom: true,
  addAttributes() {
    return { format: { default: "APA7", parseHTML: (el) => el.getAttribute("data-cite-format") ?? "APA7" } };
  },
  parseHTML: () => [{ tag: "aside[data-kestro-bibliography]" }],
  renderHTML: ({ node }) => ["aside", { "data-kestro-bibliography": "true", "data-cite-format": node.attrs.format }],
});

export function createTestEditor(html: string): Editor {
  return new Editor({
    element: document.createElement("div"),
    extensions: [StarterKit.configure({ trailingNode: false, link: { openOnClick: false } }), TestCitation, TestBibliography, kestroCowriterDiff],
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
