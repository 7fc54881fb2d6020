// The commands of citation nodes and the bibliography block: inserting, restyling,
// switching a citation between its parenthetical and narrative forms, turning plain
// text into citations, removing them, and keeping one reference list.
import { Extension, type CommandProps } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { locatorFromRendered } from "../schema/citationValues.ts";
import type { CitationAttrs, CitationForm } from "../schema/nodes/citation.ts";
import type { BibliographyAttrs } from "../schema/nodes/bibliography.ts";
import { materializeInto, type CitationMarker } from "./materialize.ts";

export interface RenderedForms {
  rendered: string;
  narrative?: string | null;
}

/** New texts of one citation: its forms, and the forms at each page a node cites. */
export interface CitationUpdate extends RenderedForms {
  format: string;
  locators?: Record<string, RenderedForms>;
}

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    citationCommands: {
      insertCitation: (attrs: Partial<CitationAttrs>) => ReturnType;
      updateCitationsInDocument: (map: Readonly<Record<string, CitationUpdate>>) => ReturnType;
      setCitationFormAt: (pos: number, form: CitationForm, rendered: string) => ReturnType;
      materializeTextCitations: (markers: readonly CitationMarker[]) => ReturnType;
      removeCitationsFromDocument: (ids: readonly string[]) => ReturnType;
      insertBibliography: (attrs?: Partial<BibliographyAttrs>) => ReturnType;
      updateBibliography: (attrs: Partial<BibliographyAttrs>) => ReturnType;
      removeBibliography: () => ReturnType;
    };
  }
}

/** The page a citation node cites: its own locator, else the one its APA 7 text ends with. */
export function nodeLocator(node: PMNode): string | null {
  const a = node.attrs as CitationAttrs;
  if (a.pageLocator) return a.pageLocator;
  return a.format === "APA7" ? locatorFromRendered(a.rendered ?? "") : null;
}

/** The attributes an update gives a node, or null when the node must stay as it is. */
export function updatedAttrs(node: PMNode, update: CitationUpdate): Partial<CitationAttrs> | null {
  const locator = nodeLocator(node);
  let source: RenderedForms = update;
  if (locator) {
    const atPage = update.locators?.[locator];
    // Without the text for this page the node keeps its own: dropping the page would lose it.
    if (!atPage) return null;
    source = atPage;
  }
  const narrative = node.attrs.form === "narrative" && source.narrative ? source.narrative : null;
  return {
    pageLocator: locator,
    format: update.format,
    rendered: narrative ?? source.rendered,
    form: narrative ? "narrative" : "parenthetical",
  };
}

function positionsOf(doc: PMNode, type: string, keep: (node: PMNode) => boolean = () => true): Array<{ pos: number; node: PMNode }> {
  const found: Array<{ pos: number; node: PMNode }> = [];
  doc.descendants((node, pos) => {
    if (node.type.name === type && keep(node)) found.push({ pos, node });
    return node.type.name !== "bibliography";
  });
  return found;
}

/** Where a new block goes at the end: before the footnote list, which must stay last. */
function endOfBody(doc: PMNode): number {
  const last = doc.lastChild;
  return last && last.type.name === "footnotes" ? doc.content.size - last.nodeSize : doc.content.size;
}

function sameAttrs(node: PMNode, attrs: Record<string, unknown>): boolean {
  return Object.entries(attrs).every(([k, v]) => JSON.stringify(node.attrs[k]) === JSON.stringify(v));
}

export const CitationCommands = Extension.create({
  name: "citationCommands",

  addCommands() {
    return {
      insertCitation:
        (attrs) =>
        ({ chain }: CommandProps) => {
          if (!attrs.citationId) return false;
          return chain().focus().insertContent({ type: "citation", attrs }).run();
        },

      updateCitationsInDocument:
        (map) =>
        ({ tr, dispatch }: CommandProps) => {
          for (const { pos, node } of positionsOf(tr.doc, "citation")) {
            const update = map[String(node.attrs.citationId ?? "")];
            if (!update) continue;
            const attrs = updatedAttrs(node, update);
            if (!attrs || sameAttrs(node, attrs)) continue;
            if (dispatch) tr.setNodeMarkup(pos, undefined, { ...node.attrs, ...attrs });
          }
          return true;
        },

      setCitationFormAt:
        (pos, form, rendered) =>
        ({ tr, dispatch }: CommandProps) => {
          const node = pos >= 0 && pos < tr.doc.content.size ? tr.doc.nodeAt(pos) : null;
          if (!node || node.type.name !== "citation" || !rendered) return false;
          if (dispatch) tr.setNodeMarkup(pos, undefined, { ...node.attrs, form, rendered });
          return true;
        },

      materializeTextCitations:
        (markers) =>
        ({ tr, dispatch }: CommandProps) => {
          if (markers.length === 0) return false;
          if (!dispatch) return true;
          return materializeInto(tr, markers) > 0;
        },

      removeCitationsFromDocument:
        (ids) =>
        ({ tr, dispatch }: CommandProps) => {
          const wanted = new Set(ids);
          const found = positionsOf(tr.doc, "citation", (n) => wanted.has(String(n.attrs.citationId ?? "")));
          if (dispatch) for (const { pos, node } of found.reverse()) tr.delete(pos, pos + node.nodeSize);
          return true;
        },

      insertBibliography:
        (attrs = {}) =>
        ({ tr, dispatch, chain }: CommandProps) => {
          const existing = positionsOf(tr.doc, "bibliography")[0];
          if (existing) {
            if (dispatch) tr.setNodeMarkup(existing.pos, undefined, { ...existing.node.attrs, ...attrs });
            return true;
          }
          const node = {
            type: "bibliography",
            attrs: { format: attrs.format ?? "APA7", references: attrs.references ?? [], heading: attrs.heading ?? null },
          };
          return chain().focus().insertContentAt(endOfBody(tr.doc), node).run();
        },

      updateBibliography:
        (attrs) =>
        ({ tr, dispatch }: CommandProps) => {
          const all = positionsOf(tr.doc, "bibliography");
          if (all.length === 0) return false;
          if (dispatch) for (const { pos, node } of all) tr.setNodeMarkup(pos, undefined, { ...node.attrs, ...attrs });
          return true;
        },

      removeBibliography:
        () =>
        ({ tr, dispatch }: CommandProps) => {
          const first = positionsOf(tr.doc, "bibliography")[0];
          if (!first) return false;
          if (dispatch) tr.delete(first.pos, first.pos + first.node.nodeSize);
          return true;
        },
    };
  },
});
