// Comparison of a saved version with the current document, as word runs (or line
// runs when the texts are too long for a word table).

export type DiffKind = "equal" | "add" | "remove";
export interface DiffRun {
  kind: DiffKind;
  text: string;
}

const MAX_CELLS = 2_000_000;

export function htmlToComparableText(html: string): string {
  return html
    .replace(/<br\s*\/?>|<\/\s*(?:p|div|li|h[1-6])\s*>/gi, "\n")
    .replace(/<[^>]*>/g, "")
    .replace(/&nbsp;/g, " ")
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&amp;/g, "&")
    .replace(/[ \t]+\n/g, "\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

function lcsRuns(a: string[], b: string[], joiner: string): DiffRun[] {
  const n = a.length;
  const m = b.length;
  // table[i][j] = LCS length of a[i..] and b[j..]
  const table: Uint32Array[] = Array.from({ length: n + 1 }, () => new Uint32Array(m + 1));
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      table[i]![j] = a[i] === b[j] ? table[i + 1]![j + 1]! + 1 : Math.max(table[i + 1]![j]!, table[i]![j + 1]!);
    }
  }
  const tokens: Array<{ kind: DiffKind; text: string }> = [];
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (a[i] === b[j]) {
      tokens.push({ kind: "equal", text: a[i]! });
      i++;
      j++;
    } else if (table[i + 1]![j]! >= table[i]![j + 1]!) {
      tokens.push({ kind: "remove", text: a[i++]! });
    } else {
      tokens.push({ kind: "add", text: b[j++]! });
    }
  }
  while (i < n) tokens.push({ kind: "remove", text: a[i++]! });
  while (j < m) tokens.push({ kind: "add", text: b[j++]! });
  const runs: DiffRun[] = [];
  for (const t of tokens) {
    const last = runs[runs.length - 1];
    if (last && last.kind === t.kind) last.text += joiner + t.text;
    else runs.push({ ...t });
  }
  return runs;
}

export function compareTexts(oldText: string, newText: string): DiffRun[] {
  const words = (s: string) => s.split(/\s+/).filter((w) => w !== "");
  const oldWords = words(oldText);
  const newWords = words(newText);
  if (oldWords.length * newWords.length <= MAX_CELLS) return lcsRuns(oldWords, newWords, " ");
  const oldLines = oldText.split("\n");
  const newLines = newText.split("\n");
  if (oldLines.length * newLines.length <= MAX_CELLS) return lcsRuns(oldLines, newLines, "\n");
  if (oldText === newText) return oldText === "" ? [] : [{ kind: "equal", text: oldText }];
  return [
    { kind: "remove", text: oldText },
    { kind: "add", text: newText },
  ];
}

export function compareVersionWithCurrent(versionHtml: string, currentHtml: string): DiffRun[] {
  return compareTexts(htmlToComparableText(versionHtml), htmlToComparableText(currentHtml));
}
