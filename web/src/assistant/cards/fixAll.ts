// "Fix all" of the grammar card: turns the scan's issues into one grammar batch over
// the open document, but only when the document still reads exactly as scanned and
// the scanned passage occurs in it once. Any doubt applies nothing: a fix applied at
// the wrong place is worse than none.
import type { Editor } from "@tiptap/core";
import { markdownSegments, type MarkdownProjection } from "../../editor/proposedEdits/markdownProjection.ts";
import type { CowriterEdit, EditBatch } from "../../editor/proposedEdits/types.ts";
import type { GrammarRecord } from "./records.ts";

export type FixAllResult = { ok: true; batch: EditBatch } | { ok: false; reason: "changed" | "ambiguous" | "offsets" | "overlap" | "mapping" | "nothing" };

/** The Markdown slice [from, to) lies in consecutive segments and reads the same in the editor. */
function mapsCleanly(editor: Editor, projection: MarkdownProjection, from: number, to: number): boolean {
  const segments = projection.segments.filter((s) => s.plainEnd > from && s.plainStart < to);
  if (segments.length === 0) return false;
  if (segments[0]!.plainStart > from || segments.at(-1)!.plainEnd < to) return false;
  for (let i = 0; i < segments.length; i++) {
    const s = segments[i]!;
    if (s.atom) return false;
    const next = segments[i + 1];
    if (next && (next.plainStart !== s.plainEnd || next.pmFrom !== s.pmTo)) return false;
  }
  const first = segments[0]!;
  const last = segments.at(-1)!;
  const pmFrom = first.pmFrom + (from - first.plainStart);
  const pmTo = last.pmFrom + (to - last.plainStart);
  return editor.state.doc.textBetween(pmFrom, pmTo, "") === projection.text.slice(from, to);
}

/** Drops the part the replacement keeps at both ends, leaving at least one character of the old text. */
function trimmed(original: string, replacement: string): { start: number; end: number; text: string } {
  let start = 0;
  while (start < original.length && start < replacement.length && original[start] === replacement[start]) start++;
  let end = 0;
  while (
    end < original.length - start &&
    end < replacement.length - start &&
    original[original.length - 1 - end] === replacement[replacement.length - 1 - end]
  ) {
    end++;
  }
  if (start + end >= original.length) {
    // The whole old text would vanish from the edit: keep one of its characters in it,
    // from the front, so "a " -> "an " becomes "a" -> "an" and never an edit that only
    // swaps blanks (which a Markdown replacement would lose).
    if (start > 0) start--;
    else if (end > 0) end--;
  }
  return { start, end, text: replacement.slice(start, replacement.length - end) };
}

export function buildFixAllBatch(editor: Editor, record: GrammarRecord, batchId: string): FixAllResult {
  const source = record.source;
  if (!source) return { ok: false, reason: "nothing" };
  const projection = markdownSegments(editor.state.doc);
  const current = projection.text.replace(/\s+$/, "");
  if (current !== source.documentText) return { ok: false, reason: "changed" };
  const at = current.indexOf(source.text);
  if (at < 0 || current.indexOf(source.text, at + 1) >= 0) return { ok: false, reason: "ambiguous" };

  const fixes = record.issues.filter((i) => i.replacements.length > 0);
  if (fixes.length === 0) return { ok: false, reason: "nothing" };
  const spans: Array<{ from: number; to: number; replacement: string; reason: string }> = [];
  for (const issue of fixes) {
    const { from, to } = issue;
    if (from === undefined || to === undefined || from < 0 || from >= to || to > source.text.length) return { ok: false, reason: "offsets" };
    spans.push({ from: at + from, to: at + to, replacement: issue.replacements[0]!, reason: issue.rule ?? "grammar fix" });
  }
  spans.sort((a, b) => a.from - b.from);
  for (let i = 1; i < spans.length; i++) if (spans[i]!.from < spans[i - 1]!.to) return { ok: false, reason: "overlap" };

  const edits: CowriterEdit[] = [];
  for (const [index, span] of spans.entries()) {
    if (!mapsCleanly(editor, projection, span.from, span.to)) return { ok: false, reason: "mapping" };
    const original = projection.text.slice(span.from, span.to);
    const cut = trimmed(original, span.replacement);
    const from = span.from + cut.start;
    const to = span.to - cut.end;
    edits.push({
      id: `${batchId}_${index}`,
      kind: "replace",
      from,
      to,
      text: cut.text,
      anchorHint: projection.text.slice(from, to),
      reason: span.reason,
      offsetBasis: "markdown",
    });
  }
  return { ok: true, batch: { batchId, documentRevision: 0, source: "grammar", summary: "", edits } };
}
