// Attributes that our documents add to standard nodes: alignment, indent,
// cross-reference target ids and row heights.
import { Extension } from "@tiptap/core";
import TextAlign from "@tiptap/extension-text-align";

export const MAX_INDENT = 8;

export function clampIndent(value: unknown): number {
  const n = typeof value === "number" ? value : Number.parseInt(String(value ?? ""), 10);
  if (!Number.isFinite(n)) return 0;
  return Math.min(MAX_INDENT, Math.max(0, Math.trunc(n)));
}

const ALIGNMENTS = ["left", "center", "right", "justify"];

/** Text alignment; "left" is the default and is not written. */
export const KestroTextAlign = TextAlign.extend({
  addGlobalAttributes() {
    return [
      {
        types: this.options.types,
        attributes: {
          textAlign: {
            default: "left",
            parseHTML: (el: HTMLElement) => (ALIGNMENTS.includes(el.style.textAlign) ? el.style.textAlign : "left"),
            renderHTML: (attrs: Record<string, unknown>) =>
              attrs.textAlign && attrs.textAlign !== "left" && ALIGNMENTS.includes(attrs.textAlign as string)
                ? { style: `text-align: ${attrs.textAlign as string};` }
                : {},
          },
        },
      },
    ];
  },
}).configure({ types: ["heading", "paragraph"], alignments: ALIGNMENTS, defaultAlignment: "left" });

export const XrefId = Extension.create({
  name: "xrefId",
  addGlobalAttributes() {
    return [
      {
        types: ["table", "heading"],
        attributes: {
          xrefId: {
            default: null,
            parseHTML: (el: HTMLElement) => el.getAttribute("data-xref-id") || null,
            renderHTML: (attrs: Record<string, unknown>) =>
              attrs.xrefId ? { "data-xref-id": String(attrs.xrefId) } : {},
          },
        },
      },
    ];
  },
});

function positiveNumber(value: string | null): number | null {
  if (value === null || !/^\s*\d+(?:\.\d+)?\s*$/.test(value)) return null;
  const n = Number(value);
  return n > 0 ? n : null;
}

export const RowHeight = Extension.create({
  name: "rowHeight",
  addGlobalAttributes() {
    return [
      {
        types: ["tableRow"],
        attributes: {
          rowheight: {
            default: null,
            parseHTML: (el: HTMLElement) => positiveNumber(el.getAttribute("data-rowheight")),
            renderHTML: (attrs: Record<string, unknown>) =>
              typeof attrs.rowheight === "number" && attrs.rowheight > 0
                ? { "data-rowheight": String(attrs.rowheight), style: `height: ${attrs.rowheight}px;` }
                : {},
          },
        },
      },
    ];
  },
});
