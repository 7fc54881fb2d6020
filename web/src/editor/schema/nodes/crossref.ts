// Inline reference to a figure, table or section; its label is a decoration.
import { Node } from "@tiptap/core";
import { safeMergeAttributes } from "../safeMergeAttributes.ts";

export type CrossrefTargetType = "figure" | "table" | "section";

export const Crossref = Node.create({
  name: "crossref",
  group: "inline",
  inline: true,
  atom: true,
  selectable: true,

  addAttributes() {
    return {
      targetType: { default: "figure", rendered: false },
      targetId: { default: null, rendered: false },
    };
  },

  parseHTML() {
    return [
      {
        tag: "span[data-crossref]",
        getAttrs: (el) => {
          const type = (el as HTMLElement).getAttribute("data-target-type");
          return {
            targetType: type === "table" || type === "section" ? type : "figure",
            targetId: (el as HTMLElement).getAttribute("data-target-id") || null,
          };
        },
      },
    ];
  },

  renderHTML({ node }) {
    return [
      "span",
      safeMergeAttributes({
        "data-crossref": "",
        class: "kestro-crossref",
        "data-target-type": node.attrs.targetType as string,
        "data-target-id": (node.attrs.targetId as string | null) ?? "",
      }),
    ];
  },
});
