// Paragraph and heading indent (0..8), with Tab and Shift-Tab. Inside a list the
// same keys sink or lift the list item instead.
import { Extension } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { clampIndent } from "./globalAttributes.ts";

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    indent: {
      indent: () => ReturnType;
      outdent: () => ReturnType;
    };
  }
}

const TYPES = ["paragraph", "heading"];

function changeIndent(tr: Transaction, delta: number): boolean {
  const { from, to } = tr.selection;
  let changed = false;
  tr.doc.nodesBetween(from, to, (node, pos) => {
    if (!TYPES.includes(node.type.name)) return true;
    const current = clampIndent(node.attrs.indent);
    const next = clampIndent(current + delta);
    if (next !== current) {
      tr.setNodeMarkup(pos, undefined, { ...node.attrs, indent: next });
      changed = true;
    }
    return false;
  });
  return changed;
}

export const Indent = Extension.create({
  name: "indent",

  addGlobalAttributes() {
    return [
      {
        types: TYPES,
        attributes: {
          indent: {
            default: 0,
            parseHTML: (el: HTMLElement) => clampIndent(el.getAttribute("data-indent")),
            renderHTML: (attrs: Record<string, unknown>) => {
              const n = clampIndent(attrs.indent);
              return n > 0 ? { "data-indent": String(n) } : {};
            },
          },
        },
      },
    ];
  },

  addCommands() {
    return {
      indent:
        () =>
        ({ editor, tr, dispatch, commands }) => {
          if (editor.isActive("listItem")) return commands.sinkListItem("listItem");
          const changed = changeIndent(tr, +1);
          if (changed && dispatch) dispatch(tr);
          return changed;
        },
      outdent:
        () =>
        ({ editor, tr, dispatch, commands }) => {
          if (editor.isActive("listItem")) return commands.liftListItem("listItem");
          const changed = changeIndent(tr, -1);
          if (changed && dispatch) dispatch(tr);
          return changed;
        },
    };
  },

  addKeyboardShortcuts() {
    return {
      Tab: () => this.editor.commands.indent(),
      "Shift-Tab": () => this.editor.commands.outdent(),
    };
  },
});
