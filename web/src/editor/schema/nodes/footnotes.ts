// Footnotes: numbered references in the text and one list of notes that can only
// stand at the end of the document.
import { Node } from "@tiptap/core";
import type { DOMOutputSpec } from "@tiptap/pm/model";
import { safeMergeAttributes } from "../safeMergeAttributes.ts";
import { randomUuid } from "../../../core/randomId.ts";

export const Footnotes = Node.create({
  name: "footnotes",
  // No group: the document's content expression is the only place it may stand.
  content: "footnote*",
  isolating: true,
  defining: true,

  addAttributes() {
    return { class: { default: "footnotes", rendered: false } };
  },

  parseHTML() {
    return [{ tag: "ol.footnotes", priority: 1000 }];
  },

  renderHTML({ node }) {
    return ["ol", safeMergeAttributes({ class: (node.attrs.class as string) || "footnotes" }), 0];
  },
});

export const Footnote = Node.create({
  name: "footnote",
  content: "paragraph+",
  isolating: true,
  defining: true,

  addAttributes() {
    return {
      id: { default: null, rendered: false, isRequired: true },
      "data-id": { default: null, rendered: false, isRequired: true },
    };
  },

  parseHTML() {
    return [
      {
        tag: "li[data-id]",
        priority: 1000,
        getAttrs: (el) => ({
          id: (el as HTMLElement).getAttribute("id"),
          "data-id": (el as HTMLElement).getAttribute("data-id"),
        }),
      },
    ];
  },

  renderHTML({ node }) {
    return [
      "li",
      safeMergeAttributes({ id: (node.attrs.id as string) ?? "", "data-id": (node.attrs["data-id"] as string) ?? "" }),
      0,
    ];
  },
});

export const FootnoteReference = Node.create({
  name: "footnoteReference",
  group: "inline",
  inline: true,
  atom: true,
  draggable: true,

  addAttributes() {
    return {
      class: { default: "footnote-ref", rendered: false },
      "data-id": { default: null, rendered: false },
      referenceNumber: { default: "", rendered: false },
    };
  },

  parseHTML() {
    return [
      {
        tag: "sup",
        priority: 1000,
        getAttrs: (el) => {
          const link = (el as HTMLElement).firstElementChild;
          if (!link || link.tagName !== "A" || !link.classList.contains("footnote-ref")) return false;
          return {
            "data-id": link.getAttribute("data-id") || randomUuid(),
            referenceNumber: link.getAttribute("data-reference-number") ?? (link.textContent ?? "").trim(),
          };
        },
      },
    ];
  },

  renderHTML({ node }) {
    const n = String(node.attrs.referenceNumber ?? "");
    return [
      "sup",
      { id: `fnref:${n}` },
      [
        "a",
        safeMergeAttributes({
          class: (node.attrs.class as string) || "footnote-ref",
          "data-id": (node.attrs["data-id"] as string) ?? "",
          href: `#fn:${n}`,
          "data-reference-number": n,
        }),
        n,
      ],
    ] as DOMOutputSpec;
  },

  renderText({ node }) {
    return String(node.attrs.referenceNumber ?? "");
  },
});
