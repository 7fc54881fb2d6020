// The document as Markdown, with a segment map between Markdown offsets and editor
// positions. The assistant receives exactly this text as its document snapshot and
// every proposed edit counts its offsets in it, so both directions must agree with
// what was sent.
import type { Mark, Node as PMNode } from "@tiptap/pm/model";

export interface ProjectionSegment {
  plainStart: number;
  plainEnd: number;
  pmFrom: number;
  pmTo: number;
  /** A citation shown as its rendered text: the whole node maps to the whole run. */
  atom?: boolean;
}

export interface MarkdownProjection {
  text: string;
  segments: ProjectionSegment[];
}

export type MapMode = "start" | "end";

const ALWAYS_ESCAPED = /[\\*[]/g;
const HEADING_OR_BULLET_START = /^(#{1,6} |[+-] |[>|])/;
const NUMBERED_START = /^(\d+)[.)] /;

class ProjectionBuilder {
  // Appending to one string is markedly faster here than joining an array of pieces.
  private text = "";
  private length = 0;
  private lastChar = "";
  readonly segments: ProjectionSegment[] = [];

  emit(text: string): void {
    if (text.length === 0) return;
    this.text += text;
    this.length += text.length;
    this.lastChar = text[text.length - 1]!;
  }

  /** Text that comes from the document: recorded as a segment. */
  emitMapped(text: string, pmFrom: number, pmTo: number, atom = false): void {
    const segment: ProjectionSegment = {
      plainStart: this.length,
      plainEnd: this.length + text.length,
      pmFrom,
      pmTo,
    };
    if (atom) segment.atom = true;
    this.segments.push(segment);
    this.emit(text);
  }

  atLineStart(): boolean {
    return this.length === 0 || this.lastChar === "\n";
  }

  result(): MarkdownProjection {
    return { text: this.text, segments: this.segments };
  }

  /** Document text with Markdown-significant characters escaped; each escape splits the segment. */
  emitEscapedText(text: string, pmFrom: number): void {
    const escapeBefore: number[] = [];
    if (this.atLineStart()) {
      let lead = 0;
      while (text.charCodeAt(lead) === 32) lead++;
      const rest = text.slice(lead);
      if (HEADING_OR_BULLET_START.test(rest)) escapeBefore.push(lead);
      else {
        const numbered = NUMBERED_START.exec(rest);
        if (numbered) escapeBefore.push(lead + numbered[1]!.length);
      }
    }
    ALWAYS_ESCAPED.lastIndex = 0;
    for (let m = ALWAYS_ESCAPED.exec(text); m; m = ALWAYS_ESCAPED.exec(text)) escapeBefore.push(m.index);
    if (escapeBefore.length > 1) escapeBefore.sort((a, b) => a - b);

    let last = 0;
    for (const index of escapeBefore) {
      if (index > last) this.emitMapped(text.slice(last, index), pmFrom + last, pmFrom + index);
      this.emit("\\");
      last = index;
    }
    if (last < text.length) this.emitMapped(text.slice(last), pmFrom + last, pmFrom + text.length);
  }
}

function markNamed(marks: readonly Mark[], name: string): Mark | undefined {
  for (const mark of marks) if (mark.type.name === name) return mark;
  return undefined;
}

function projectInline(builder: ProjectionBuilder, block: PMNode, contentStart: number): void {
  block.forEach((child, offset) => {
    const pos = contentStart + offset;
    if (child.isText) {
      const link = markNamed(child.marks, "link");
      const bold = markNamed(child.marks, "bold") !== undefined;
      const italic = markNamed(child.marks, "italic") !== undefined;
      builder.emit((link ? "[" : "") + (bold ? "**" : "") + (italic ? "*" : ""));
      builder.emitEscapedText(child.text ?? "", pos);
      const href = link ? String(link.attrs.href ?? "") : "";
      builder.emit((italic ? "*" : "") + (bold ? "**" : "") + (link ? `](${href})` : ""));
    } else if (child.type.name === "citation") {
      builder.emitMapped(String(child.attrs.rendered ?? ""), pos, pos + child.nodeSize, true);
    }
    // Other inline nodes (hard breaks, footnote and cross references) carry no text here.
  });
}

function projectBlocks(builder: ProjectionBuilder, parent: PMNode, contentStart: number): void {
  parent.forEach((child, offset) => projectBlock(builder, child, contentStart + offset));
}

function projectBlock(builder: ProjectionBuilder, node: PMNode, pos: number): void {
  const name = node.type.name;
  if (name === "heading") {
    const level = Math.min(6, Math.max(1, Number(node.attrs.level) || 1));
    builder.emit("#".repeat(level) + " ");
    projectInline(builder, node, pos + 1);
    builder.emit("\n\n");
  } else if (name === "paragraph") {
    projectInline(builder, node, pos + 1);
    builder.emit("\n\n");
  } else if (name === "bulletList" || name === "orderedList" || name === "taskList") {
    let index = 1;
    node.forEach((item, offset) => {
      builder.emit(name === "orderedList" ? `${index}. ` : "* ");
      projectBlocks(builder, item, pos + 1 + offset + 1);
      builder.emit("\n");
      index++;
    });
    builder.emit("\n");
  } else if (name === "blockquote") {
    builder.emit("> ");
    projectBlocks(builder, node, pos + 1);
    builder.emit("\n\n");
  } else if (node.isTextblock) {
    // Code blocks and other text blocks: their text stays visible to the assistant.
    projectInline(builder, node, pos + 1);
    builder.emit("\n\n");
  } else {
    // Tables, images, footnotes, the bibliography: inner blocks (if any), then a blank line.
    if (!node.isLeaf) projectBlocks(builder, node, pos + 1);
    builder.emit("\n\n");
  }
}

/** The document as Markdown with its segment map. */
export function markdownSegments(doc: PMNode): MarkdownProjection {
  const builder = new ProjectionBuilder();
  projectBlocks(builder, doc, 0);
  return builder.result();
}

/** Index of the first segment for which `pred` holds (segments are sorted on both axes). */
function firstSegment(segments: readonly ProjectionSegment[], pred: (s: ProjectionSegment) => boolean): number {
  let lo = 0;
  let hi = segments.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (pred(segments[mid]!)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/**
 * Projection offset to editor position. In "end" mode an offset that falls between
 * segments (mark syntax, escapes, block separators) sticks to the text before it, in
 * "start" mode to the text after it. Null when the offset has no position.
 */
export function projectionOffsetToPos(projection: MarkdownProjection, offset: number, mode: MapMode): number | null {
  const { segments } = projection;
  if (segments.length === 0) return offset === 0 ? 0 : null;
  if (offset === 0) return segments[0]!.pmFrom;
  const index = firstSegment(segments, (s) => s.plainEnd >= offset);
  if (index === segments.length) return segments[segments.length - 1]!.pmTo;
  const segment = segments[index]!;
  if (offset >= segment.plainStart) {
    if (segment.atom) {
      if (offset === segment.plainStart) return segment.pmFrom;
      return offset === segment.plainEnd || mode === "end" ? segment.pmTo : segment.pmFrom;
    }
    return segment.pmFrom + (offset - segment.plainStart);
  }
  if (index === 0) return null;
  return mode === "end" ? segments[index - 1]!.pmTo : segment.pmFrom;
}

/** Editor position to projection offset. */
export function posToProjectionOffset(projection: MarkdownProjection, pos: number): number {
  const { segments } = projection;
  if (segments.length === 0) return 0;
  const index = firstSegment(segments, (s) => s.pmTo >= pos);
  if (index === segments.length) return segments[segments.length - 1]!.plainEnd;
  const segment = segments[index]!;
  if (pos < segment.pmFrom) return segment.plainStart;
  if (segment.atom) return pos <= segment.pmFrom ? segment.plainStart : segment.plainEnd;
  return segment.plainStart + (pos - segment.pmFrom);
}
