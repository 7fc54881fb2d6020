// Tables write their column group and body. Every style we write ends in ";" so
// that Chromium and jsdom serialise the same bytes.
import { Table, createColGroup } from "@tiptap/extension-table";
import type { DOMOutputSpec } from "@tiptap/pm/model";
import { safeMergeAttributes } from "./safeMergeAttributes.ts";

export function canonicalStyle(style: string): string {
  const s = style.trim();
  return s === "" || s.endsWith(";") ? s : `${s};`;
}

export const KestroTable = Table.extend({
  renderHTML({ node, HTMLAttributes }) {
    const { colgroup, tableWidth, tableMinWidth } = createColGroup(node, this.options.cellMinWidth);
    const cols = ((colgroup ?? []) as unknown as unknown[]).slice(2) as Array<[string, Record<string, string>]>;
    const colSpecs = cols.map(
      ([tag, attrs]) => [tag, { ...attrs, ...(attrs.style ? { style: canonicalStyle(attrs.style) } : {}) }] as DOMOutputSpec,
    );
    const style = tableWidth ? `width: ${tableWidth}` : `min-width: ${tableMinWidth}`;
    return [
      "table",
      safeMergeAttributes(HTMLAttributes, { style: canonicalStyle(style) }),
      ["colgroup", {}, ...colSpecs],
      ["tbody", 0],
    ] as DOMOutputSpec;
  },
}).configure({ resizable: true });
