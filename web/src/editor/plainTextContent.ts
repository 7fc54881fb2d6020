// Counting words and building text for the editor's counts and the writing tools.

let segmenter: Intl.Segmenter | null | undefined;

function wordSegmenter(): Intl.Segmenter | null {
  if (segmenter === undefined) {
    segmenter = typeof Intl !== "undefined" && "Segmenter" in Intl ? new Intl.Segmenter(undefined, { granularity: "word" }) : null;
  }
  return segmenter;
}

export function countWords(text: string): number {
  const trimmed = text.trim();
  if (trimmed === "") return 0;
  const seg = wordSegmenter();
  if (!seg) return trimmed.split(/\s+/).length;
  let n = 0;
  for (const s of seg.segment(trimmed)) if (s.isWordLike && s.segment.trim() !== "") n++;
  return n;
}

/** A single word: at least two letters, inner hyphens or apostrophes allowed. */
export function isSingleWord(text: string): boolean {
  const trimmed = text.trim();
  if (trimmed.length < 2 || /\s/u.test(trimmed)) return false;
  const core = trimmed.replace(/^[\p{P}\p{S}]+|[\p{P}\p{S}]+$/gu, "");
  if ([...core].length < 2) return false;
  return /^[\p{L}\p{M}]+(?:['’-][\p{L}\p{M}]+)*$/u.test(core);
}

/** An empty text gives an empty string (ProseMirror refuses empty text nodes). */
export function textNodeJson(text: string): "" | { type: "text"; text: string } {
  return text === "" ? "" : { type: "text", text };
}
