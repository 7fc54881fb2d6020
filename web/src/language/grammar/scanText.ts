// The pure rules of a grammar scan: which part of the text to send after an edit,
// how the answer merges into the earlier results, what is masked before sending, and
// how a match is named, ranked and remembered when dismissed.
import { z } from "zod";

export const TEXT_LIMIT = 50_000;
export const SCAN_DEBOUNCE_MS = 1200;
export const CACHE_FRESH_MS = 300_000;

export const grammarMatchSchema = z.object({
  offset: z.number().int().nonnegative(),
  length: z.number().int().nonnegative(),
  rule: z.string().catch(""),
  severity: z.string().catch(""),
  message: z.string().catch(""),
  replacements: z.array(z.string()).catch([]),
  context: z
    .object({ text: z.string(), offset: z.number(), length: z.number() })
    .nullable()
    .optional()
    .transform((v) => v ?? null),
});
export type GrammarMatch = z.output<typeof grammarMatchSchema>;

export const scanAnswerSchema = z.object({
  matches: z.array(z.unknown()).transform((list) =>
    list.flatMap((item) => {
      const parsed = grammarMatchSchema.safeParse(item);
      return parsed.success ? [parsed.data] : [];
    }),
  ),
  stats: z
    .object({ errors: z.number(), warnings: z.number(), suggestions: z.number() })
    .partial()
    .optional(),
});
export type ScanAnswer = z.output<typeof scanAnswerSchema>;

export type DisplaySeverity = "error" | "warning" | "suggestion";

export interface GrammarStats {
  errors: number;
  warnings: number;
  suggestions: number;
}

export function matchId(m: Pick<GrammarMatch, "offset" | "length" | "rule">): string {
  return `${m.offset}:${m.length}:${m.rule}`;
}

export function displaySeverity(m: Pick<GrammarMatch, "severity" | "rule">): DisplaySeverity {
  const severity = m.severity.toLowerCase();
  if (severity === "suggestion" || severity.includes("hint")) return "suggestion";
  if (severity.includes("warn") || m.rule.toLowerCase().includes("style")) return "warning";
  return "error";
}

export function statsOf(matches: readonly GrammarMatch[]): GrammarStats {
  const stats = { errors: 0, warnings: 0, suggestions: 0 };
  for (const m of matches) {
    const s = displaySeverity(m);
    if (s === "error") stats.errors++;
    else if (s === "warning") stats.warnings++;
    else stats.suggestions++;
  }
  return stats;
}

/** The flagged text: the scanned slice, trimmed, or the context's slice when that is empty. */
export function matchText(m: GrammarMatch, scannedText: string): string {
  const own = scannedText.slice(m.offset, m.offset + m.length).trim();
  if (own !== "" || !m.context) return own;
  return m.context.text.slice(m.context.offset, m.context.offset + m.context.length).trim();
}

export function dismissKey(m: GrammarMatch, scannedText: string): string {
  return `${m.rule}::${matchText(m, scannedText)}`;
}

/** How an ignored phrase is compared: trimmed, whitespace collapsed, lower case. */
export function normalizedTerm(term: string): string {
  return term.trim().replace(/\s+/g, " ").toLowerCase();
}

/** Inline formulas ("$x^2$") become underscores of the same length, line breaks kept. */
export function maskFormulas(text: string): string {
  return text.replace(/\$[^$]+\$/g, (span) => span.replace(/[^\n]/g, "_"));
}

export interface ScanRegion {
  start: number;
  end: number;
  /** Where the region ended in the previous text: earlier matches from here on shift. */
  previousTo: number;
  whole: boolean;
}

/**
 * The paragraphs an edit touched, widened by one paragraph on each side so that a
 * rule reading across a paragraph start still sees its context. The whole text when
 * nothing was checked before, when forced, or when the text is unchanged.
 */
export function changedRegion(previous: string | null, next: string, force: boolean): ScanRegion {
  if (force || previous === null || previous === next) {
    return { start: 0, end: next.length, previousTo: previous?.length ?? next.length, whole: true };
  }
  const max = Math.min(previous.length, next.length);
  let p = 0;
  while (p < max && previous.charCodeAt(p) === next.charCodeAt(p)) p++;
  let q = 0;
  while (q < max - p && previous.charCodeAt(previous.length - 1 - q) === next.charCodeAt(next.length - 1 - q)) q++;

  let start = 0;
  const before = next.lastIndexOf("\n\n", Math.max(0, p - 1));
  if (before > 0) {
    const second = next.lastIndexOf("\n\n", before - 1);
    if (second >= 0) start = second + 2;
  }
  let end = next.length;
  const after = next.indexOf("\n\n", next.length - q);
  if (after >= 0) {
    const second = next.indexOf("\n\n", after + 2);
    if (second >= 0) end = second;
  }
  const whole = start === 0 && end === next.length;
  return { start, end, previousTo: end + previous.length - next.length, whole };
}

/** Earlier matches outside the region stay (shifted past it); the region's come from the answer. */
export function mergeMatches(earlier: readonly GrammarMatch[], region: ScanRegion, fresh: readonly GrammarMatch[]): GrammarMatch[] {
  const shifted = fresh.map((m) => ({ ...m, offset: m.offset + region.start }));
  if (region.whole) return shifted.sort((a, b) => a.offset - b.offset);
  const delta = region.end - region.previousTo;
  const kept = earlier.filter((m) => m.offset + m.length <= region.start);
  const after = earlier.filter((m) => m.offset >= region.previousTo).map((m) => ({ ...m, offset: m.offset + delta }));
  return [...kept, ...shifted, ...after].sort((a, b) => a.offset - b.offset);
}

/**
 * The matches the writer sees: not dismissed in this session, and not over a word
 * that a fix of this session put there (the checker often flags its own suggestion).
 */
export function visibleMatches(
  merged: readonly GrammarMatch[],
  text: string,
  dismissed: ReadonlySet<string>,
  fixedTerms: ReadonlySet<string>,
): GrammarMatch[] {
  const fixedRanges: Array<[number, number]> = [];
  for (const term of fixedTerms) {
    for (let at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + 1)) fixedRanges.push([at, at + term.length]);
  }
  return merged.filter((m) => {
    if (dismissed.has(dismissKey(m, text))) return false;
    const end = m.offset + Math.max(1, m.length);
    return !fixedRanges.some(([from, to]) => m.offset < to && end > from);
  });
}
