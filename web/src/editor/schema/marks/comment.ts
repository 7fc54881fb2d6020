// Comment anchors. Several threads may cover the same text, so the mark excludes nothing.
import { Mark } from "@tiptap/core";
import { safeMergeAttributes } from "../safeMergeAttributes.ts";

export const Comment = Mark.create({
  name: "comment",
  inclusive: false,
  excludes: "",

  addAttributes() {
    return { threadId: { default: null, rendered: false } };
  },

  parseHTML() {
    return [
      {
        tag: "span[data-comment-thread]",
        getAttrs: (el) => ({ threadId: (el as HTMLElement).getAttribute("data-comment-thread") }),
      },
    ];
  },

  renderHTML({ mark }) {
    return [
      "span",
      safeMergeAttributes({ class: "kestro-hl-comment", "data-comment-thread": (mark.attrs.threadId as string) ?? "" }),
      0,
    ];
  },
});
