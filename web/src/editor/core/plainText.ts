// Plain text of the editor for counts, selections and conflict copies.
import type { Node as PMNode } from "@tiptap/pm/model";

/** The text a leaf node stands for in plain text (a citation its rendered text, a line break "\n"). */
export function blockLeafText(leaf: PMNode): string {
  const spec = leaf.type.spec as { leafText?: (n: PMNode) => string };
  if (spec.leafText) return spec.leafText(leaf);
  if (leaf.type.name === "hardBreak") return "\n";
  return "";
}

/** Text between two positions with blocks joined by `separator`; leaf nodes give their text. */
export function textBetween(doc: PMNode, from: number, to: number, separator: string): string {
  return doc.textBetween(from, to, separator, blockLeafText);
}

export function documentPlainText(doc: PMNode, separator = "\n"): string {
  return textBetween(doc, 0, doc.content.size, separator);
}
