// Footnotes follow their references: after any change that adds or removes a
// reference, the references are numbered in document order and the list at the end is
// rebuilt to match (a note whose reference is gone goes with it; a new reference gets
// an empty note). The writer cannot select across the body and the notes, so one
// Delete never takes half of each.
import { Extension, InputRule } from "@tiptap/core";
import { Fragment, Slice, type Node as PMNode, type Schema } from "@tiptap/pm/model";
import { Plugin, PluginKey, TextSelection, type EditorState, type Transaction } from "@tiptap/pm/state";
import { ReplaceStep, ReplaceAroundStep } from "@tiptap/pm/transform";
import { randomUuid } from "../../core/randomId.ts";
import { AUTHORSHIP_SUPPRESS, PROGRAMMATIC_LOAD } from "../core/transactionMeta.ts";

const REF = "footnoteReference";

function hasReference(node: PMNode | Fragment): boolean {
  let found = false;
  const visit = (n: PMNode) => {
    if (found) return false;
    if (n.type.name === REF) found = true;
    return !found;
  };
  if (node instanceof Fragment) node.descendants(visit);
  else node.descendants(visit);
  return found;
}

/** Whether a transaction inserted or removed a footnote reference. */
export function touchesReferences(tr: Transaction): boolean {
  return tr.steps.some((step, i) => {
    if (!(step instanceof ReplaceStep || step instanceof ReplaceAroundStep)) return false;
    const before = tr.docs[i]!;
    const { from, to } = step as unknown as { from: number; to: number };
    const slice = (step as unknown as { slice: Slice }).slice;
    if (hasReference(slice.content)) return true;
    let removed = false;
    if (to > from) before.nodesBetween(from, to, (n) => !(removed ||= n.type.name === REF));
    return removed;
  });
}

interface Ref {
  pos: number;
  node: PMNode;
}

function footnoteListOf(doc: PMNode): { node: PMNode; pos: number } | null {
  const last = doc.lastChild;
  if (!last || last.type.name !== "footnotes") return null;
  return { node: last, pos: doc.content.size - last.nodeSize };
}

/**
 * The transaction that brings numbering and the list in line with the references, or
 * null when they already agree.
 */
export function renumberFootnotes(state: EditorState): Transaction | null {
  const { doc, schema } = state;
  const list = footnoteListOf(doc);
  const bodyRefs: Ref[] = [];
  const listEnd = list ? list.pos : doc.content.size;
  doc.nodesBetween(0, listEnd, (node, pos) => {
    if (node.type.name === REF) bodyRefs.push({ pos, node });
    return true;
  });
  const existing = new Map<string, PMNode>();
  list?.node.forEach((fn) => {
    const id = fn.attrs["data-id"] as string;
    if (!existing.has(id)) existing.set(id, fn);
  });

  const tr = state.tr;
  bodyRefs.forEach((ref, i) => {
    const number = String(i + 1);
    if (ref.node.attrs.referenceNumber !== number) tr.setNodeAttribute(ref.pos, "referenceNumber", number);
  });
  // Two references sharing one id (a copy inside the app) each need their own note.
  const used = new Set<string>();
  bodyRefs.forEach((ref) => {
    let id = ref.node.attrs["data-id"] as string;
    if (!id || used.has(id)) {
      id = randomUuid();
      tr.setNodeAttribute(ref.pos, "data-id", id);
    }
    used.add(id);
    (ref as Ref & { id: string }).id = id;
  });

  const notes = bodyRefs.map((ref, i) => {
    const id = (ref as Ref & { id: string }).id;
    const fnId = `fn:${i + 1}`;
    const kept = existing.get(id);
    if (kept) return kept.attrs.id === fnId ? kept : schema.nodes.footnote!.create({ ...kept.attrs, id: fnId }, kept.content, kept.marks);
    return schema.nodes.footnote!.create({ id: fnId, "data-id": id }, schema.nodes.paragraph!.create());
  });

  if (notes.length === 0) {
    if (list) tr.delete(list.pos, list.pos + list.node.nodeSize);
  } else {
    const newList = schema.nodes.footnotes!.create(list?.node.attrs ?? null, notes);
    if (!list) tr.insert(doc.content.size, newList);
    else if (!newList.eq(list.node)) tr.replaceWith(list.pos, list.pos + list.node.nodeSize, newList);
  }
  return tr.docChanged ? tr : null;
}

/** Whether a selection spans body and notes, or more than one note (the whole document is fine). */
export function crossesFootnoteBoundary(doc: PMNode, from: number, to: number): boolean {
  if (from === 0 && to === doc.content.size) return false;
  const list = footnoteListOf(doc);
  if (!list || from === to) return false;
  const listStart = list.pos;
  const listEnd = list.pos + list.node.nodeSize;
  if (from < listStart && to > listStart) return true;
  if (from >= listStart && to <= listEnd) {
    const $from = doc.resolve(from);
    const $to = doc.resolve(to);
    const noteOf = ($p: typeof $from) => ($p.depth >= 2 ? $p.index(1) : -1);
    return noteOf($from) !== noteOf($to);
  }
  return false;
}

function footnoteAround(state: EditorState): { node: PMNode; pos: number; index: number } | null {
  const { $from } = state.selection;
  for (let d = $from.depth; d > 0; d--) {
    if ($from.node(d).type.name === "footnote") return { node: $from.node(d), pos: $from.before(d), index: $from.index(d - 1) };
  }
  return null;
}

function caretAtEndOf(tr: Transaction, notePos: number, note: PMNode): Transaction {
  return tr.setSelection(TextSelection.near(tr.doc.resolve(notePos + note.nodeSize - 1), -1)).scrollIntoView();
}

/** Gives pasted footnote references fresh ids, so each gets its own note. */
function freshReferenceIds(fragment: Fragment, schema: Schema): Fragment {
  const nodes: PMNode[] = [];
  fragment.forEach((node) => {
    if (node.type.name === REF) nodes.push(schema.nodes[REF]!.create({ ...node.attrs, "data-id": randomUuid() }, node.content, node.marks));
    else nodes.push(node.copy(freshReferenceIds(node.content, schema)));
  });
  return Fragment.from(nodes);
}

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    footnoteRules: {
      addFootnote: () => ReturnType;
      focusFootnote: (dataId: string) => ReturnType;
    };
  }
}

export const footnoteRulesKey = new PluginKey("kestroFootnoteRules");

export const FootnoteRules = Extension.create({
  name: "footnoteRules",

  addCommands() {
    return {
      addFootnote:
        () =>
        ({ state, tr, dispatch }) => {
          const type = state.schema.nodes[REF]!;
          const at = state.selection.anchor;
          if (!state.doc.resolve(at).parent.inlineContent || crossesFootnoteBoundary(state.doc, at, at)) return false;
          if (footnoteAround(state)) return false;
          if (dispatch) tr.insert(at, type.create({ "data-id": randomUuid() }));
          return true;
        },
      focusFootnote:
        (dataId) =>
        ({ state, tr, dispatch, view }) => {
          const list = footnoteListOf(state.doc);
          let found: { pos: number; node: PMNode } | null = null;
          list?.node.forEach((note, offset) => {
            if (!found && note.attrs["data-id"] === dataId) found = { pos: list.pos + 1 + offset, node: note };
          });
          if (!found) return false;
          if (dispatch) {
            const f = found as { pos: number; node: PMNode };
            caretAtEndOf(tr, f.pos, f.node);
            queueMicrotask(() => view?.focus());
          }
          return true;
        },
    };
  },

  addInputRules() {
    return [
      new InputRule({
        find: /\[\^([^\]\s][^\]]*)\]$/,
        handler: ({ state, range }) => {
          if (footnoteAround(state)) return null;
          state.tr.replaceWith(range.from, range.to, state.schema.nodes[REF]!.create({ "data-id": randomUuid() }));
        },
      }),
    ];
  },

  addKeyboardShortcuts() {
    const jump = (direction: 1 | -1) => () => {
      const { state, view } = this.editor;
      const list = footnoteListOf(state.doc);
      if (!list) return false;
      const here = footnoteAround(state);
      let target: number;
      if (here) target = here.index + direction;
      else {
        // From the body only Tab leads on, and only from the block just before the notes.
        const $from = state.selection.$from;
        if (direction < 0 || $from.depth < 1 || $from.index(0) !== state.doc.childCount - 2) return false;
        target = 0;
      }
      if (target < 0 || target >= list.node.childCount) return here !== null;
      let pos = list.pos + 1;
      for (let i = 0; i < target; i++) pos += list.node.child(i).nodeSize;
      view.dispatch(caretAtEndOf(state.tr, pos, list.node.child(target)));
      return true;
    };
    return {
      Tab: jump(1),
      "Shift-Tab": jump(-1),
      "Mod-a": () => {
        const { state, view } = this.editor;
        const here = footnoteAround(state);
        if (!here) return false;
        const start = here.pos + 1;
        const end = here.pos + here.node.nodeSize - 1;
        view.dispatch(state.tr.setSelection(TextSelection.between(state.doc.resolve(start), state.doc.resolve(end))));
        return true;
      },
    };
  },

  addProseMirrorPlugins() {
    const editor = this.editor;
    return [
      new Plugin({
        key: footnoteRulesKey,
        // The writer may select across (to read or copy); an edit over such a selection is
        // refused. Refusing the selection itself would leave the page showing one
        // selection while the editor holds another, and Delete would act on the hidden one.
        filterTransaction(tr, state) {
          if (!tr.docChanged || tr.getMeta("appendedTransaction") || tr.getMeta(PROGRAMMATIC_LOAD)) return true;
          const { from, to } = state.selection;
          return !crossesFootnoteBoundary(state.doc, from, to);
        },
        appendTransaction(trs, _old, state) {
          if (!trs.some((tr) => tr.docChanged && touchesReferences(tr))) return null;
          const tr = renumberFootnotes(state);
          if (!tr) return null;
          // Part of the writer's step for undo, but bookkeeping for the authorship record.
          return tr.setMeta(AUTHORSHIP_SUPPRESS, true);
        },
        props: {
          handleDOMEvents: {
            // The reference is a link to its note: followed, it would move the page, not the caret.
            click(_view, event) {
              if ((event.target as HTMLElement | null)?.closest?.("a.footnote-ref")) event.preventDefault();
              return false;
            },
          },
          transformPasted(slice, view) {
            if (!hasReference(slice.content)) return slice;
            return new Slice(freshReferenceIds(slice.content, view.state.schema), slice.openStart, slice.openEnd);
          },
          handleClickOn(view, _pos, node, nodePos, event, direct) {
            if (!direct || node.type.name !== REF) return false;
            const sel = view.state.selection;
            const selected = sel.from === nodePos && sel.to === nodePos + node.nodeSize;
            if (selected || event.detail >= 2) return editor.commands.focusFootnote(node.attrs["data-id"] as string);
            return false;
          },
          handleDoubleClickOn(_view, _pos, node, _nodePos, _event, direct) {
            if (!direct || node.type.name !== REF) return false;
            return editor.commands.focusFootnote(node.attrs["data-id"] as string);
          },
        },
      }),
    ];
  },
});
