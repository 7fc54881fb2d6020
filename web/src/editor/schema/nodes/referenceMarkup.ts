// Reference strings may carry a little inline markup (italic titles, small caps,
// superscripts). Only i, b, sup, sub and span survive; any other tag is dropped
// and keeps its text, and a tag left open is flattened to its text.
import type { DOMOutputSpec } from "@tiptap/pm/model";

const KEPT = new Set(["i", "b", "sup", "sub", "span"]);
const MASKED_MARKER = "Upgrade to view this reference";

export function isMaskedReference(reference: string): boolean {
  return reference.includes(MASKED_MARKER);
}

const ENTITIES: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", "#39": "'", nbsp: "\u00a0" };

function codePoint(n: number): string {
  return Number.isInteger(n) && n > 0 && n <= 0x10ffff && (n < 0xd800 || n > 0xdfff) ? String.fromCodePoint(n) : "";
}

function decodeEntities(text: string): string {
  // One pass, so "&amp;#38;" reads as the text "&#38;" and is not decoded twice.
  return text.replace(/&(?:(amp|lt|gt|quot|apos|#39|nbsp)|#(\d{1,7})|#x([0-9a-fA-F]{1,6}));/g, (_, name?: string, dec?: string, hex?: string) =>
    name ? (ENTITIES[name] ?? "") : codePoint(dec ? Number(dec) : parseInt(hex!, 16)),
  );
}

type Piece = string | { tag: string; children: Piece[] };

/** Inline pieces of one reference: text runs and kept elements. */
export function parseReferenceMarkup(reference: string): Piece[] {
  const root: Piece[] = [];
  const stack: Array<{ tag: string; children: Piece[]; parent: Piece[] }> = [];
  let current = root;
  const tagPattern = /<\s*(\/?)\s*([a-zA-Z][a-zA-Z0-9]*)[^>]*?>/g;
  let last = 0;
  const pushText = (text: string) => {
    if (text) current.push(decodeEntities(text));
  };
  for (let m = tagPattern.exec(reference); m; m = tagPattern.exec(reference)) {
    pushText(reference.slice(last, m.index));
    last = m.index + m[0].length;
    const closing = m[1] === "/";
    const tag = m[2]!.toLowerCase();
    if (!KEPT.has(tag) || m[0].endsWith("/>")) continue;
    if (!closing) {
      const el = { tag, children: [] as Piece[], parent: current };
      stack.push(el);
      current = el.children;
      continue;
    }
    // Close the nearest open element of this tag; anything opened inside it and
    // never closed is flattened into its parent.
    const at = stack.map((s) => s.tag).lastIndexOf(tag);
    if (at < 0) continue;
    while (stack.length - 1 > at) flattenTop(stack);
    const done = stack.pop()!;
    done.parent.push({ tag: done.tag, children: done.children });
    current = done.parent;
  }
  pushText(reference.slice(last));
  while (stack.length > 0) flattenTop(stack);
  return root;
}

function flattenTop(stack: Array<{ tag: string; children: Piece[]; parent: Piece[] }>): void {
  const top = stack.pop()!;
  top.parent.push(...top.children);
}

export function referenceText(reference: string): string {
  const walk = (pieces: Piece[]): string => pieces.map((p) => (typeof p === "string" ? p : walk(p.children))).join("");
  return walk(parseReferenceMarkup(reference));
}

/** Output spec children; plain strings render as text nodes. */
export type OutputChild = DOMOutputSpec | string;

export function referenceOutputSpec(reference: string): OutputChild[] {
  const toSpec = (p: Piece): OutputChild =>
    typeof p === "string"
      ? p
      : ([p.tag, p.tag === "span" ? { style: "font-variant: small-caps;" } : {}, ...p.children.map(toSpec)] as DOMOutputSpec);
  return parseReferenceMarkup(reference).map(toSpec);
}

/**
 * Whether every entry starts with the number its style gives it ("1. ", "[1] ", "(1) "),
 * such a list is shown without numbers of its own, or it would read "1. 1. Lee".
 */
export function numberedByStyle(plainEntries: readonly string[]): boolean {
  return (
    plainEntries.length > 0 &&
    plainEntries.every((entry, i) => {
      const label = /^\s*(?:\[(\d+)\]|\((\d+)\)|(\d+)\.?)\s/.exec(entry);
      // Counting from 1 in list order: an entry opening with its year is not numbered.
      return label !== null && Number(label[1] ?? label[2] ?? label[3]) === i + 1;
    })
  );
}
