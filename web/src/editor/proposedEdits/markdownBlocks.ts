// Markdown in proposed text turned into real editor blocks and marks. Block structure
// is read line by line (headings, bullet and numbered lists, quotes, tables as bullet
// lists, paragraphs); inline syntax (escapes, bold, italic, links) goes through
// marked's inline lexer.
import { Lexer, type Token, type Tokens } from "marked";
import type { Mark, Node as PMNode, Schema } from "@tiptap/pm/model";
import { isFollowableUrl } from "../../core/links/followableUrl.ts";

const HEADING_LINE = /^(#{1,6}) +(.*)$/;
const BULLET_LINE = /^[*+-] +(.*)$/;
const BULLET_EMPTY = /^[*+-]$/;
const ORDERED_LINE = /^\d+[.)] +(.*)$/;
const QUOTE_LINE = /^> ?(.*)$/;
const TABLE_SEPARATOR_CELL = /^\s*:?-+:?\s*$/;

/** A line that starts a block of its own (and so ends a paragraph). */
const BLOCK_MARKER = /^\s*(#{1,6} |[*+-] |\d+[.)] |>|\|)/;

const HEADING_MAX = 200;
const HEADING_SENTENCE_WINDOW = 400;
const SENTENCE_END = /[.!?。！？](?=\s+\S)/g;

interface InlineMarks {
  bold: boolean;
  italic: boolean;
  href: string | null;
}

/**
 * Inline Markdown to text nodes with bold, italic and link marks (when the schema has
 * them). Only escapes, emphasis with asterisks and links are Markdown here: code spans,
 * images, inline HTML and underscore emphasis stay as they were written, and a link
 * whose target is not http, https or mailto keeps only its text.
 */
export function parseInlineMarkdown(source: string, schema: Schema): PMNode[] {
  const nodes: PMNode[] = [];
  const push = (text: string, marks: InlineMarks) => {
    if (text.length > 0) nodes.push(schema.text(text, activeMarks(schema, marks)));
  };
  const walk = (tokens: readonly Token[], marks: InlineMarks) => {
    for (const token of tokens) walkInline(token, marks, push, walk);
  };
  walk(Lexer.lexInline(source, { gfm: false }), { bold: false, italic: false, href: null });
  return nodes;
}

function walkInline(
  token: Token,
  marks: InlineMarks,
  push: (text: string, marks: InlineMarks) => void,
  walk: (tokens: readonly Token[], marks: InlineMarks) => void,
): void {
  switch (token.type) {
    case "text":
    case "escape":
      if ("tokens" in token && token.tokens && token.tokens.length > 0) walk(token.tokens, marks);
      else push((token as Tokens.Text | Tokens.Escape).text, marks);
      return;
    case "br":
      push(" ", marks);
      return;
    case "strong":
    case "em": {
      const inner = (token as Tokens.Strong | Tokens.Em).tokens;
      if (token.raw.startsWith("_")) {
        // Underscore emphasis is not Markdown here: keep the underscores.
        const delimiter = token.type === "strong" ? "__" : "_";
        push(delimiter, marks);
        walk(inner, marks);
        push(delimiter, marks);
      } else walk(inner, token.type === "strong" ? { ...marks, bold: true } : { ...marks, italic: true });
      return;
    }
    case "link": {
      const link = token as Tokens.Link;
      walk(link.tokens, { ...marks, href: isFollowableUrl(link.href) ? link.href : marks.href });
      return;
    }
    default:
      // Code spans, images, inline HTML and anything else: literally as written.
      push(token.raw, marks);
  }
}

function activeMarks(schema: Schema, state: InlineMarks): Mark[] {
  const marks: Mark[] = [];
  const { bold, italic, link } = schema.marks;
  if (state.href && link) marks.push(link.create({ href: state.href }));
  if (state.bold && bold) marks.push(bold.create());
  if (state.italic && italic) marks.push(italic.create());
  return marks;
}

/**
 * A heading text longer than 200 characters is split: at the first sentence end within
 * 400 characters, else at the last space within the first 200 (or at 200).
 */
export function splitLongHeading(text: string): [string, string | null] {
  if (text.length <= HEADING_MAX) return [text, null];
  SENTENCE_END.lastIndex = 0;
  const sentenceEnd = SENTENCE_END.exec(text);
  let cut: number;
  if (sentenceEnd && sentenceEnd.index < HEADING_SENTENCE_WINDOW) cut = sentenceEnd.index + 1;
  else {
    const space = text.lastIndexOf(" ", HEADING_MAX);
    cut = space > 0 ? space : HEADING_MAX;
  }
  const rest = text.slice(cut).trim();
  return [text.slice(0, cut).trim(), rest.length > 0 ? rest : null];
}

type BlockSpec =
  | { kind: "heading"; level: number; text: string }
  | { kind: "paragraph"; text: string }
  | { kind: "bullet" | "ordered"; items: string[] }
  | { kind: "quote"; paragraphs: string[] };

function tableRowText(line: string): string | null {
  let inner = line.trim();
  if (inner.startsWith("|")) inner = inner.slice(1);
  if (inner.endsWith("|")) inner = inner.slice(0, -1);
  const cells = inner.split("|");
  if (cells.every((cell) => TABLE_SEPARATOR_CELL.test(cell))) return null;
  const kept = cells.map((cell) => cell.trim()).filter((cell) => cell.length > 0);
  return kept.length > 0 ? kept.join(" — ") : null;
}

/** The block structure of a Markdown text, before any node is built. */
function readBlocks(markdown: string): BlockSpec[] {
  const lines = markdown.replace(/\r\n?/g, "\n").split("\n");
  const blocks: BlockSpec[] = [];
  const isBlank = (i: number) => lines[i]!.trim().length === 0;
  const nextNonBlank = (i: number) => {
    while (i < lines.length && isBlank(i)) i++;
    return i;
  };

  let i = 0;
  while (i < lines.length) {
    if (isBlank(i)) {
      i++;
      continue;
    }
    const line = lines[i]!.trimStart();

    const heading = HEADING_LINE.exec(line);
    if (heading && heading[2]!.trim().length > 0) {
      const [title, rest] = splitLongHeading(heading[2]!.trim());
      blocks.push({ kind: "heading", level: heading[1]!.length, text: title });
      if (rest) blocks.push({ kind: "paragraph", text: rest });
      i++;
      continue;
    }

    const listKind = BULLET_LINE.test(line) || BULLET_EMPTY.test(line) ? "bullet" : ORDERED_LINE.test(line) ? "ordered" : null;
    if (listKind) {
      const itemPattern = listKind === "bullet" ? BULLET_LINE : ORDERED_LINE;
      const isItem = (text: string) => itemPattern.test(text) || (listKind === "bullet" && BULLET_EMPTY.test(text));
      const items: string[] = [];
      while (i < lines.length) {
        const current = lines[i]!;
        const trimmed = current.trimStart();
        if (isItem(trimmed)) {
          items.push((itemPattern.exec(trimmed)?.[1] ?? "").trim());
          i++;
        } else if (isBlank(i)) {
          // A blank line between two items of the same list does not end it.
          const next = nextNonBlank(i);
          if (next < lines.length && isItem(lines[next]!.trimStart())) i = next;
          else break;
        } else if (/^\s/.test(current) && !BLOCK_MARKER.test(current) && items.length > 0) {
          // An indented line continues the item above.
          items[items.length - 1] = `${items[items.length - 1]} ${current.trim()}`.trim();
          i++;
        } else break;
      }
      blocks.push({ kind: listKind, items });
      continue;
    }

    if (line.startsWith("|")) {
      const items: string[] = [];
      while (i < lines.length && lines[i]!.trimStart().startsWith("|")) {
        const row = tableRowText(lines[i]!);
        if (row !== null) items.push(row);
        i++;
      }
      if (items.length > 0) blocks.push({ kind: "bullet", items });
      continue;
    }

    if (QUOTE_LINE.test(line)) {
      const paragraphs: string[] = [];
      let current: string[] = [];
      while (i < lines.length && QUOTE_LINE.test(lines[i]!.trimStart())) {
        const inner = QUOTE_LINE.exec(lines[i]!.trimStart())![1]!.trim();
        if (inner.length === 0) {
          if (current.length > 0) paragraphs.push(current.join(" "));
          current = [];
        } else current.push(inner);
        i++;
      }
      if (current.length > 0) paragraphs.push(current.join(" "));
      blocks.push({ kind: "quote", paragraphs: paragraphs.length > 0 ? paragraphs : [""] });
      continue;
    }

    const paragraph: string[] = [];
    while (i < lines.length && !isBlank(i) && (paragraph.length === 0 || !BLOCK_MARKER.test(lines[i]!))) {
      paragraph.push(lines[i]!.trim());
      i++;
    }
    blocks.push({ kind: "paragraph", text: paragraph.join(" ") });
  }
  return blocks;
}

function buildBlocks(specs: BlockSpec[], schema: Schema): PMNode[] {
  const { paragraph, heading, bulletList, orderedList, listItem, blockquote } = schema.nodes;
  if (!paragraph) throw new Error("schema has no paragraph");
  const para = (text: string) => paragraph.create(null, parseInlineMarkdown(text, schema));
  const out: PMNode[] = [];
  for (const spec of specs) {
    switch (spec.kind) {
      case "heading":
        out.push(heading ? heading.create({ level: spec.level }, parseInlineMarkdown(spec.text, schema)) : para(spec.text));
        break;
      case "paragraph":
        out.push(para(spec.text));
        break;
      case "bullet":
      case "ordered": {
        const list = spec.kind === "bullet" ? bulletList : orderedList;
        if (list && listItem) out.push(list.create(null, spec.items.map((item) => listItem.create(null, para(item)))));
        else for (const item of spec.items) out.push(para(item));
        break;
      }
      case "quote":
        if (blockquote) out.push(blockquote.create(null, spec.paragraphs.map(para)));
        else for (const text of spec.paragraphs) out.push(para(text));
        break;
    }
  }
  for (const node of out) node.check();
  return out;
}

/** Markdown to the schema's blocks; one empty paragraph when there is nothing. */
export function markdownToBlocks(markdown: string, schema: Schema): PMNode[] {
  try {
    const blocks = buildBlocks(readBlocks(markdown), schema);
    if (blocks.length > 0) return blocks;
    const empty = schema.nodes.paragraph?.createAndFill();
    return empty ? [empty] : [];
  } catch {
    try {
      const lines = markdown.replace(/\r\n?/g, "\n").split("\n").filter((line) => line.trim().length > 0);
      return buildBlocks(lines.map((text) => ({ kind: "paragraph", text: text.trim() })), schema);
    } catch {
      return [];
    }
  }
}

const LINE_BLOCK_MARKER = /^\s*(#{1,6} +|[*+-] +|\d+[.)] +|> ?)/;

/** How a rich proposed text is shown in place: its words without Markdown syntax. */
export function markdownDisplayText(markdown: string): string {
  return markdown
    .replace(/\r\n?/g, "\n")
    .split("\n")
    .map((line) =>
      line
        .replace(LINE_BLOCK_MARKER, "")
        .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
        .replace(/\*\*(.+?)\*\*/g, "$1")
        .replace(/\*(.+?)\*/g, "$1"),
    )
    .join("\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

const MARKDOWN_HINTS = [
  /\n/,
  /^\s*(#{1,6} |[*+-] |\d+[.)] |>|\|)/,
  /\*\*[^*\n]+\*\*/,
  /(^|[\s\p{P}])\*[^*\s](?:[^*\n]*[^*\s])?\*(?=$|[\s\p{P}])/u,
  /\[[^\]\n]*\]\([^)\s]+\)/,
];

/** Whether proposed text holds Markdown and so goes in as blocks and marks. */
export function looksLikeMarkdown(text: string): boolean {
  return MARKDOWN_HINTS.some((pattern) => pattern.test(text));
}

/** Text that needs blocks of its own: a line break, or a heading, list, quote or table marker up front. */
export function isBlockStructured(text: string): boolean {
  return /\n/.test(text) || /^\s*(#{1,6} |[*+-] |\d+[.)] |>|\|)/.test(text);
}
