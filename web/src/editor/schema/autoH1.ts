// Keeps the first line of an empty document a title: typing into it makes it a
// level-1 heading, and leaving an empty first heading turns it back.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, type EditorState, type Transaction } from "@tiptap/pm/state";
import { AUTHORSHIP_SUPPRESS, PROGRAMMATIC_LOAD } from "../core/transactionMeta.ts";

export const autoH1Key = new PluginKey("autoH1");

/** True when no block holds visible text; stops at the first one that does. */
function isBlank(doc: EditorState["doc"]): boolean {
  for (let i = 0; i < doc.childCount; i++) if (doc.child(i).textContent.trim() !== "") return false;
  return true;
}

export function titleRuleTransaction(state: EditorState): Transaction | null {
  const { doc, selection, schema } = state;
  if (!isBlank(doc)) return null;
  const first = doc.firstChild;
  if (!first) return null;
  const heading = schema.nodes.heading;
  const paragraph = schema.nodes.paragraph;
  if (!heading || !paragraph) return null;
  const caretInFirst = selection.$head.depth >= 1 && selection.$head.index(0) === 0;
  if (caretInFirst && first.type === paragraph) {
    return state.tr.setNodeMarkup(0, heading, { ...first.attrs, level: 1 });
  }
  if (!caretInFirst && first.type === heading && first.attrs.level === 1 && first.content.size === 0) {
    const attrs: Record<string, unknown> = {};
    for (const name of Object.keys(paragraph.spec.attrs ?? {})) if (name in first.attrs) attrs[name] = first.attrs[name];
    return state.tr.setNodeMarkup(0, paragraph, attrs);
  }
  return null;
}

export const AutoH1 = Extension.create({
  name: "autoH1",
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: autoH1Key,
        appendTransaction(transactions, _old, state) {
          if (!transactions.some((tr) => tr.docChanged || tr.selectionSet)) return null;
          // A load shows the stored document as it is; the loader applies the rule
          // itself once the caret is placed.
          if (transactions.some((tr) => tr.getMeta(PROGRAMMATIC_LOAD))) return null;
          const tr = titleRuleTransaction(state);
          // Bookkeeping of the editor, not the writer's edit: keep it out of undo
          // and out of the authorship record.
          return tr ? tr.setMeta("addToHistory", false).setMeta(AUTHORSHIP_SUPPRESS, true) : null;
        },
      }),
    ];
  },
});
