// The document's title follows its first line when that line is a level-1 heading.
import type { Node as PMNode } from "@tiptap/pm/model";
import { cutToCodePoints } from "../schema/textLimits.ts";

export const MAX_TITLE_LENGTH = 255;
export const UNTITLED = "Untitled document";

/** The title the first block gives, or null when the document keeps its title. */
export function titleFromDocument(doc: PMNode): string | null {
  const first = doc.firstChild;
  if (!first || first.type.name !== "heading" || first.attrs.level !== 1) return null;
  const text = first.textContent;
  if (text.trim() === "") return null;
  const title = cutToCodePoints(text.trim(), MAX_TITLE_LENGTH).trim();
  return title === "" ? UNTITLED : title;
}
