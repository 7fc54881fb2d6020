// A caption is one line of plain text under a picture.
import { cutToCodePoints } from "../schema/textLimits.ts";

/** Long enough for a figure's full legend; a pasted page is cut, not kept whole. */
export const MAX_CAPTION_CHARS = 500;

/**
 * What the document keeps of a typed caption: one line of at most the limit. While the
 * writer is still typing, spaces at the ends stay (the next word goes after them); once they
 * leave the field they are trimmed and runs of spaces closed up.
 */
export function captionText(typed: string, finished = false): string {
  const oneLine = typed.replace(/[\r\n\t\u2028\u2029]+/g, " ").replace(/\u00a0/g, " ");
  const tidy = finished ? oneLine.trim().replace(/ {2,}/g, " ") : oneLine;
  return cutToCodePoints(tidy, MAX_CAPTION_CHARS);
}
