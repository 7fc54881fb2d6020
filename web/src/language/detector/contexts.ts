// Where in the text the caret stands, as far as native-language detection cares: inside
// a quotation, in a references section, in code or a comment, on a heading or reference
// line, inside a citation parenthesis. Each test walks its text once, so a pasted book
// costs time in proportion to its length and no more.

const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const LETTER = /\p{L}/u;
const UPPER = /\p{Lu}/u;
const LOWER = /\p{Ll}/u;
const DIGIT = /[0-9]/u;

const isLetterOrDigit = (char: string | undefined) => char !== undefined && LETTER_OR_DIGIT.test(char);
const isLetter = (char: string | undefined) => char !== undefined && LETTER.test(char);
const isSpace = (char: string | undefined) => char === " " || char === "\t" || char === "\u00a0";

/** The text after the last line break. */
export function currentLine(text: string): string {
  return text.slice(text.lastIndexOf("\n") + 1);
}

const SENTENCE_PUNCTUATION = new Set([".", "!", "?", ",", ";", ":", "…"]);
const CLIPPED_ENGLISH = new Set(["cause", "cos", "coz", "em", "til", "tis", "twas", "bout", "round", "n", "nuff", "kay", "sup"]);

function wordAt(line: string, from: number): string {
  let end = from;
  while (end < line.length && isLetter(line[end])) end += 1;
  return line.slice(from, end).toLowerCase();
}

/** Whether a quotation opened on this line is still open at its end. */
export function insideOpenQuotation(line: string): boolean {
  let low = 0; // „
  let curly = 0; // “
  let guillemet = 0;
  let corner = 0;
  let whiteCorner = 0;
  let straightDouble = 0;
  let single = 0;
  for (let i = 0; i < line.length; i += 1) {
    const char = line[i]!;
    const before = line[i - 1];
    const after = line[i + 1];
    switch (char) {
      case "„":
        low += 1;
        break;
      case "“":
        if (low > 0) low -= 1;
        else curly += 1;
        break;
      case "”":
        if (curly > 0) curly -= 1;
        else if (low > 0) low -= 1;
        break;
      case "«":
        guillemet += 1;
        break;
      case "»":
        if (guillemet > 0) guillemet -= 1;
        break;
      case "「":
        corner += 1;
        break;
      case "」":
        if (corner > 0) corner -= 1;
        break;
      case "『":
        whiteCorner += 1;
        break;
      case "』":
        if (whiteCorner > 0) whiteCorner -= 1;
        break;
      case '"':
        // 12" is a measure, not a quotation mark.
        if (!(before !== undefined && DIGIT.test(before))) straightDouble += 1;
        break;
      case "'":
      case "‘":
      case "’":
        if (isLetterOrDigit(before) && isLetter(after)) break; // an apostrophe: l'école, don't
        if (isLetterOrDigit(before)) {
          if (single > 0) single -= 1;
        } else if (before !== undefined && SENTENCE_PUNCTUATION.has(before) && !isLetter(after)) {
          if (single > 0) single -= 1;
        } else if (isLetter(after) && char !== "’" && !CLIPPED_ENGLISH.has(wordAt(line, i + 1))) {
          single += 1;
        }
        break;
      default:
        break;
    }
  }
  return low > 0 || curly > 0 || guillemet > 0 || corner > 0 || whiteCorner > 0 || single > 0 || straightDouble % 2 === 1;
}

const REFERENCE_HEADINGS = new Set([
  "references",
  "reference list",
  "bibliography",
  "works cited",
  "literature cited",
  "sources",
  "bibliografía",
  "bibliografia",
  "referencias",
  "referências",
  "bibliographie",
  "literaturverzeichnis",
  "literatur",
  "kaynakça",
  "kaynaklar",
  "tài liệu tham khảo",
  "список литературы",
  "литература",
  "参考文献",
]);

function isReferenceHeading(line: string): boolean {
  let text = line.trim().toLowerCase();
  if (text.endsWith(":") || text.endsWith("：")) text = text.slice(0, -1).trimEnd();
  return REFERENCE_HEADINGS.has(text);
}

/** Anywhere before the caret, a line that holds only a references heading. */
export function inReferencesSection(text: string): boolean {
  let start = 0;
  while (start <= text.length) {
    const end = text.indexOf("\n", start);
    const stop = end === -1 ? text.length : end;
    // Headings are short: a long line is never one, and is not copied to find out.
    if (stop - start <= 40 && isReferenceHeading(text.slice(start, stop))) return true;
    if (end === -1) break;
    start = end + 1;
  }
  return false;
}

export type QuietContext = "quote" | "references" | null;

/** Quotations and reference lists stay as written: nothing in them is a native-language slip. */
export function quietContext(text: string, window = 600): QuietContext {
  if (insideOpenQuotation(currentLine(text.slice(-window)))) return "quote";
  if (inReferencesSection(text)) return "references";
  return null;
}

export function inInlineCode(line: string): boolean {
  let ticks = 0;
  for (const char of line) if (char === "`") ticks += 1;
  return ticks % 2 === 1;
}

const COMMENT_TAGS = ["todo", "fixme", "note", "xxx", "hack", "bug"];

/** Where a code comment on this line starts, as the offset just past its marker; -1 without one. */
function commentMarkerEnd(line: string): number {
  let last = -1;
  for (let i = 0; i < line.length; i += 1) {
    const char = line[i]!;
    if (char === "/" && line[i + 1] === "/" && line[i - 1] !== ":" && line[i - 1] !== "/") last = i + 2;
    else if (char === "/" && line[i + 1] === "*") last = i + 2;
    else if (char === "<" && line.startsWith("<!--", i)) last = i + 4;
    else if (char === "#" && i === 0) last = 1;
    else if (char === "#" && line[i - 1] === " " && line[i + 1] === " " && line[i + 2] !== undefined && !DIGIT.test(line[i + 2]!)) last = i + 2;
  }
  return last;
}

export function isCommentLine(line: string): boolean {
  return commentMarkerEnd(line) !== -1;
}

/** Just past the last comment marker and an optional TODO-style tag; -1 without a comment. */
export function commentContentStart(line: string): number {
  let at = commentMarkerEnd(line);
  if (at === -1) return -1;
  while (isSpace(line[at])) at += 1;
  const word = wordAt(line, at);
  if (COMMENT_TAGS.includes(word)) {
    at += word.length;
    if (line[at] === ":") at += 1;
    while (isSpace(line[at])) at += 1;
  }
  return at;
}

const HEADING_WORDS = new Set([
  "chapter",
  "part",
  "section",
  "unit",
  "lesson",
  "appendix",
  "module",
  "volume",
  "capítulo",
  "capitulo",
  "capitolo",
  "chapitre",
  "kapitel",
  "teil",
  "abschnitt",
  "parte",
  "sección",
  "seccion",
  "sezione",
  "partie",
  "rozdział",
  "bölüm",
]);
const HEADING_PUNCTUATION = new Set([".", ":", ")", "–", "—", "-"]);
const ROMAN = /[ivxlcdm]/u;

/** "Chapter 2: ", "Part IV. ": the length of such a heading prefix, else -1. */
export function headingPrefix(line: string): number {
  const word = wordAt(line, 0);
  if (!HEADING_WORDS.has(word)) return -1;
  let at = word.length;
  if (!isSpace(line[at])) return -1;
  while (isSpace(line[at])) at += 1;
  const numberStart = at;
  if (line[at] !== undefined && DIGIT.test(line[at]!)) {
    while (line[at] !== undefined && (DIGIT.test(line[at]!) || line[at] === ".")) at += 1;
  } else {
    while (line[at] !== undefined && ROMAN.test(line[at]!.toLowerCase())) at += 1;
    // A numeral stands alone: "Part did" is a sentence, not a heading.
    if (at === numberStart || isLetterOrDigit(line[at])) return -1;
  }
  if (at === numberStart) return -1;
  if (line[at] !== undefined && HEADING_PUNCTUATION.has(line[at]!)) at += 1;
  while (isSpace(line[at])) at += 1;
  return at;
}

const NAME_PARTICLES = new Set([
  "di", "da", "de", "del", "della", "dei", "degli", "do", "dos", "das", "du", "des", "la", "le",
  "van", "von", "der", "den", "ten", "ter", "zu", "vom", "bin", "ibn", "al", "el",
]);
const BULLETS = new Set(["-", "–", "—", "•", "*", "·", "▪", "◦"]);

/** A word starting with a capital at `at`: its end, else -1. */
function capitalisedWordEnd(line: string, at: number): number {
  if (line[at] === undefined || !UPPER.test(line[at]!)) return -1;
  let end = at + 1;
  while (line[end] !== undefined && (isLetter(line[end]) || line[end] === "'" || line[end] === "’" || line[end] === "-")) end += 1;
  return end;
}

function skipSpaces(line: string, at: number): number {
  while (isSpace(line[at])) at += 1;
  return at;
}

/** "1999", "(2020a)." and the like: the end of a year with its trimmings, else -1. */
function yearEnd(line: string, at: number): number {
  let i = skipSpaces(line, at);
  const opened = line[i] === "(";
  if (opened) i += 1;
  const digits = line.slice(i, i + 4);
  if (!/^(?:1[5-9]|20)[0-9]{2}$/u.test(digits) || DIGIT.test(line[i + 4] ?? "")) return -1;
  i += 4;
  if (line[i] !== undefined && LOWER.test(line[i]!) && !isLetter(line[i + 1])) i += 1;
  if (opened) {
    if (line[i] !== ")") return -1;
    i += 1;
  }
  return line[i] === "." ? i + 1 : -1;
}

/** Up to three initials ("J.", "J. A.", "J.-P."): the end past them, else -1. */
function initialsEnd(line: string, at: number): number {
  let i = at;
  let count = 0;
  while (count < 3 && line[i] !== undefined && UPPER.test(line[i]!) && line[i + 1] === ".") {
    i += 2;
    count += 1;
    const next = skipSpaces(line, line[i] === "-" ? i + 1 : i);
    if (line[next] !== undefined && UPPER.test(line[next]!) && line[next + 1] === ".") i = next;
  }
  return count > 0 ? i : -1;
}

/** The start of a reference-list entry ("[3] Surname, J.", "- Surname and Other (2019)."): its length, else -1. */
export function referenceEntryPrefix(line: string): number {
  let at = skipSpaces(line, 0);
  if (BULLETS.has(line[at] ?? "") && isSpace(line[at + 1])) at = skipSpaces(line, at + 1);
  let numbered = false;
  let bracketEnd = -1;
  const number = /^(?:\d{1,3}[.)]|\[\d{1,3}\])/u.exec(line.slice(at, at + 6));
  if (number) {
    numbered = true;
    at += number[0].length;
    if (number[0].startsWith("[")) bracketEnd = at;
    at = skipSpaces(line, at);
  }
  const entryStart = at;

  // Surname, optionally after name particles, optionally two capitalised words.
  for (let particles = 0; particles < 3; particles += 1) {
    const word = wordAt(line, at);
    if (!NAME_PARTICLES.has(word) || !isSpace(line[at + word.length]) || line[at] !== word[0]) break;
    at = skipSpaces(line, at + word.length);
  }
  let surnameEnd = capitalisedWordEnd(line, at);
  if (surnameEnd !== -1 && isSpace(line[surnameEnd])) {
    const second = capitalisedWordEnd(line, surnameEnd + 1);
    if (second !== -1 && line[second] === ",") surnameEnd = second;
  }
  if (surnameEnd !== -1) {
    if (line[surnameEnd] === ",") {
      const next = skipSpaces(line, surnameEnd + 1);
      const initials = initialsEnd(line, next);
      if (initials !== -1) return initials;
      const given = capitalisedWordEnd(line, next);
      if (given !== -1 && given - next >= 2 && LOWER.test(line[next + 1] ?? "")) return given;
    }
    if (isSpace(line[surnameEnd])) {
      const next = skipSpaces(line, surnameEnd);
      let letters = 0;
      while (letters < 3 && line[next + letters] !== undefined && UPPER.test(line[next + letters]!)) letters += 1;
      if (letters > 0 && !isLetter(line[next + letters]) && line[next + letters] !== ".") return next + letters;
      if (line.startsWith("et al.", next)) {
        const year = yearEnd(line, next + 6);
        if (year !== -1) return year;
      }
      const joiner = line.startsWith("& ", next) ? 2 : line.startsWith("and ", next) ? 4 : 0;
      if (joiner > 0) {
        const other = capitalisedWordEnd(line, skipSpaces(line, next + joiner));
        if (other !== -1) {
          const year = yearEnd(line, other);
          if (year !== -1) return year;
        }
      }
    }
    // "1. Ana María García," — a numbered entry of given names and a surname.
    if (numbered) {
      let words = 1;
      let end = surnameEnd;
      while (words < 4 && isSpace(line[end])) {
        const next = capitalisedWordEnd(line, end + 1);
        if (next === -1) break;
        end = next;
        words += 1;
      }
      if (words >= 2 && line[end] === ",") return end + 1;
    }
  }
  if (bracketEnd !== -1 && entryStart < line.length && UPPER.test(line[entryStart]!)) return entryStart;
  return -1;
}

const CITATION_JOINERS = ["et al.", "and", "&", "y", "i", "e", "und", "et"];

/** After an opening parenthesis: a year, or a surname (or two, joined) and a comma. */
function opensCitation(line: string, at: number): boolean {
  const start = skipSpaces(line, at);
  const year = line.slice(start, start + 4);
  if (/^(?:1[5-9]|20)[0-9]{2}$/u.test(year) && !DIGIT.test(line[start + 4] ?? "")) return true;
  const surname = capitalisedWordEnd(line, start);
  if (surname === -1) return false;
  if (line[surname] === ",") return true;
  const next = skipSpaces(line, surname);
  for (const joiner of CITATION_JOINERS) {
    if (!line.startsWith(joiner, next)) continue;
    const afterJoiner = next + joiner.length;
    if (joiner === "et al.") return line[afterJoiner] === ",";
    if (!isSpace(line[afterJoiner])) continue;
    const second = capitalisedWordEnd(line, skipSpaces(line, afterJoiner));
    return second !== -1 && line[second] === ",";
  }
  return false;
}

/** "(Smith, 2020" or "(2019" still open at the end of the line. */
export function insideCitationParenthesis(line: string): boolean {
  const open: number[] = [];
  for (let i = 0; i < line.length; i += 1) {
    const char = line[i];
    if (char === "(" || char === "（") open.push(i);
    else if ((char === ")" || char === "）") && open.length > 0) open.pop();
  }
  return open.some((at) => opensCitation(line, at + 1));
}
