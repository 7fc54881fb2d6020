// Where a new citation goes: a parenthetical citation typed after a sentence's closing
// punctuation belongs before it ("… as shown (Lee, 2020)." not "… as shown. (Lee, 2020)").
// Notes styles and bare numbers go exactly where the caret is.
import type { Node as PMNode } from "@tiptap/pm/model";

export interface Placement {
  pos: number;
  /** A space must precede the citation. */
  space: boolean;
}

const TRAILING_PUNCTUATION = /\S([.!?;:,]+ *)$/u;

export function citationPlacement(doc: PMNode, pos: number, format: string, rendered: string): Placement {
  const r = rendered.trim();
  if (format === "Chicago17Notes" || !(r.startsWith("(") || r.startsWith("["))) return { pos, space: false };
  const at = Math.max(0, Math.min(pos, doc.content.size));
  const $pos = doc.resolve(at);
  if (!$pos.parent.isTextblock) return { pos: at, space: false };
  const before = $pos.parent.textBetween(0, $pos.parentOffset, undefined, "\ufffc");
  const tail = TRAILING_PUNCTUATION.exec(before);
  const insertAt = tail ? at - tail[1]!.length : at;
  const charBefore = before.slice(0, before.length - (at - insertAt)).slice(-1);
  return { pos: insertAt, space: charBefore !== "" && !/\s/u.test(charBefore) };
}
