// Dollar-delimited formulas inside a text block. A formula is "$", non-empty LaTeX,
// "$"; "$$" is two dollar signs, not an empty formula. The typesetter, the equation
// editor and the "does this document need math" test all read formulas through here,
// so they agree on where one starts and ends.
import type { Node as PMNode } from "@tiptap/pm/model";

export interface MathRun {
  /** Offsets in the block's text: `from` at the opening "$", `to` after the closing one. */
  from: number;
  to: number;
  latex: string;
}

/** Placeholder for an inline leaf (citation, footnote reference) in a block's text. */
export const LEAF = "\uFFFC";

export function findMathRuns(text: string): MathRun[] {
  const runs: MathRun[] = [];
  let open = -1;
  for (let i = 0; i < text.length; i++) {
    if (text[i] !== "$") continue;
    if (open < 0) {
      open = i;
      continue;
    }
    if (i === open + 1) {
      // "$$": not a formula; the second sign may open the next one.
      open = i;
      continue;
    }
    const latex = text.slice(open + 1, i);
    if (latex.includes(LEAF) || latex.includes("\n")) {
      open = i;
      continue;
    }
    runs.push({ from: open, to: i + 1, latex });
    open = -1;
  }
  return runs;
}

/** The block's text with one placeholder per inline leaf, and each character's document position. */
export function blockText(block: PMNode, blockPos: number): { text: string; positions: number[] } {
  let text = "";
  const positions: number[] = [];
  block.forEach((child, offset) => {
    const at = blockPos + 1 + offset;
    if (child.isText) {
      const s = child.text!;
      for (let i = 0; i < s.length; i++) positions.push(at + i);
      text += s;
    } else {
      positions.push(at);
      text += child.type.name === "hardBreak" ? "\n" : LEAF;
    }
  });
  positions.push(blockPos + 1 + block.content.size);
  return { text, positions };
}

export interface DocMathRun {
  from: number;
  to: number;
  latex: string;
}

/** Formulas of one text block, as document ranges; none inside code. */
export function mathRunsInBlock(block: PMNode, blockPos: number): DocMathRun[] {
  if (!block.isTextblock || block.type.spec.code) return [];
  if (!block.textContent.includes("$")) return [];
  const { text, positions } = blockText(block, blockPos);
  return findMathRuns(text).map((r) => ({ from: positions[r.from]!, to: positions[r.to - 1]! + 1, latex: r.latex }));
}

const NEEDS_MATH = /\$[^$]+\$/;

/** A text block outside code that holds a formula-like run. */
export function blockNeedsMath(block: PMNode): boolean {
  return block.isTextblock && !block.type.spec.code && NEEDS_MATH.test(block.textContent);
}

export function isCodeBlock(block: PMNode): boolean {
  return block.type.name === "codeBlock";
}

/**
 * The formula at a document position: the first run that contains it; a run that ends
 * exactly there counts when no later run contains it.
 */
export function formulaAt(doc: PMNode, pos: number): DocMathRun | null {
  const $pos = doc.resolve(pos);
  const block = $pos.parent;
  if (!block.isTextblock) return null;
  const runs = mathRunsInBlock(block, $pos.before());
  const inside = runs.find((r) => r.from <= pos && pos < r.to);
  return inside ?? runs.find((r) => r.to === pos) ?? null;
}
