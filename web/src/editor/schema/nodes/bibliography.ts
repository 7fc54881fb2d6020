// The reference list block. Its references are kept as strings (with their small
// inline markup) so a style change can rewrite the list in one step.
import { Node } from "@tiptap/core";
import type { DOMOutputSpec } from "@tiptap/pm/model";
import { safeMergeAttributes } from "../safeMergeAttributes.ts";
import { isMaskedReference, numberedByStyle, referenceOutputSpec, referenceText } from "./referenceMarkup.ts";

export interface BibliographyAttrs {
  format: string;
  references: string[];
  heading: string | null;
}

const DEFAULT_HEADING = "References";

export function parseBibliography(el: HTMLElement): BibliographyAttrs {
  const json = el.getAttribute("data-cite-references");
  let references: string[];
  if (json !== null) {
    try {
      const value: unknown = JSON.parse(json);
      references = Array.isArray(value) ? value.map((item) => (typeof item === "string" ? item : String(item))) : [];
    } catch {
      references = [];
    }
  } else {
    references = Array.from(el.querySelectorAll("li"), (li) => (li.textContent ?? "").trim());
  }
  return {
    format: el.getAttribute("data-cite-format") || "APA7",
    references,
    heading: el.getAttribute("data-cite-heading"),
  };
}

/** References a reader may see: those masked for the reader's plan are left out. */
export function visibleReferences(references: readonly string[]): string[] {
  return references.filter((r) => !isMaskedReference(r));
}

export function bibliographyPlainText(a: BibliographyAttrs): string {
  return [a.heading || DEFAULT_HEADING, ...visibleReferences(a.references).map(referenceText)].join("\n");
}

/**
 * A style that numbers its own entries ("1. Lee", "[1] Lee") gets a list without numbers
 * of its own. Said inline too: printing and export read this HTML without the app's styles.
 */
function listAttributes(references: readonly string[]): Record<string, string> {
  if (!numberedByStyle(references.map(referenceText))) return { class: "kestro-bibliography__list" };
  return { class: "kestro-bibliography__list", "data-style-numbers": "", style: "list-style: none; padding-left: 0; margin-left: 0;" };
}

export const Bibliography = Node.create({
  name: "bibliography",
  group: "block",
  atom: true,
  selectable: true,
  draggable: false,
  isolating: true,

  addAttributes() {
    return {
      format: { default: "APA7", rendered: false },
      references: { default: [], rendered: false },
      heading: { default: null, rendered: false },
    };
  },

  parseHTML() {
    return [{ tag: "aside[data-kestro-bibliography]", getAttrs: (el) => parseBibliography(el as HTMLElement) }];
  },

  renderHTML({ node }) {
    const a = node.attrs as BibliographyAttrs;
    const references = visibleReferences(a.references ?? []);
    const heading = a.heading || DEFAULT_HEADING;
    const aside = safeMergeAttributes({
      "data-kestro-bibliography": "true",
      "data-cite-format": a.format,
      "data-cite-count": String(references.length),
      "data-cite-heading": heading,
      // "<" and ">" are written as JSON escapes: browsers differ on escaping them in
      // attribute values, and the stored bytes must not depend on the browser.
      "data-cite-references": JSON.stringify(references).replace(/</g, "\\u003c").replace(/>/g, "\\u003e"),
      class: "kestro-bibliography",
      contenteditable: "false",
    });
    const items = references.map(
      (r) => ["li", { class: "kestro-bibliography__item" }, ...referenceOutputSpec(r)] as DOMOutputSpec,
    );
    return [
      "aside",
      aside,
      ["h2", { class: "kestro-bibliography__heading" }, heading],
      ["ol", listAttributes(references), ...items],
    ] as DOMOutputSpec;
  },

  renderText({ node }) {
    return bibliographyPlainText(node.attrs as BibliographyAttrs);
  },
});
