// A placeholder of a template ("[Your research question]") that the writer fills in.
import { Mark } from "@tiptap/core";
import { safeMergeAttributes } from "../safeMergeAttributes.ts";

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    kestroTemplatePlaceholder: {
      setTemplatePlaceholder: (attrs?: { label?: string | null }) => ReturnType;
      unsetTemplatePlaceholder: () => ReturnType;
    };
  }
}

export const TemplatePlaceholder = Mark.create({
  name: "kestroTemplatePlaceholder",
  inclusive: false,

  addAttributes() {
    return { label: { default: null, rendered: false } };
  },

  parseHTML() {
    return [
      {
        tag: "span[data-kestro-template-placeholder]",
        getAttrs: (el) => ({ label: (el as HTMLElement).getAttribute("data-placeholder-label") || null }),
      },
    ];
  },

  renderHTML({ mark }) {
    const label = mark.attrs.label as string | null;
    return [
      "span",
      safeMergeAttributes({ "data-kestro-template-placeholder": "" }, label ? { "data-placeholder-label": label } : null),
      0,
    ];
  },

  addCommands() {
    return {
      setTemplatePlaceholder:
        (attrs) =>
        ({ commands }) =>
          commands.setMark(this.name, { label: attrs?.label ?? null }),
      unsetTemplatePlaceholder:
        () =>
        ({ commands }) =>
          commands.unsetMark(this.name),
    };
  },
});
