// Comment threads in the document: the commands that pin and unpin a thread's mark,
// the active thread's highlight, and the ranges each thread covers. Pinning and
// unpinning stay out of the undo history: an undo meant for typing must never unpin
// a thread that lives on the server.
import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, type EditorState } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { AUTHORSHIP_SUPPRESS } from "../core/transactionMeta.ts";

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    commentAnchors: {
      addCommentMark: (from: number, to: number, threadId: string) => ReturnType;
      removeCommentMark: (threadId: string) => ReturnType;
      setActiveCommentThread: (threadId: string | null) => ReturnType;
    };
  }
}

export interface CommentRange {
  threadId: string;
  from: number;
  to: number;
  text: string;
}

/** Every thread's ranges, in document order; adjacent pieces of one thread form one range. */
export function commentRanges(doc: PMNode): CommentRange[] {
  const open = new Map<string, CommentRange>();
  const ranges: CommentRange[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    const here = new Set<string>();
    for (const mark of node.marks) {
      if (mark.type.name !== "comment" || !mark.attrs.threadId) continue;
      const id = String(mark.attrs.threadId);
      here.add(id);
      const current = open.get(id);
      if (current && current.to === pos) {
        current.to = pos + node.nodeSize;
        current.text += node.text ?? "";
      } else {
        const range = { threadId: id, from: pos, to: pos + node.nodeSize, text: node.text ?? "" };
        open.set(id, range);
        ranges.push(range);
      }
    }
    return false;
  });
  return ranges;
}

/** Thread id to the start of its first range. */
export function threadPositions(doc: PMNode): Map<string, number> {
  const positions = new Map<string, number>();
  for (const range of commentRanges(doc)) if (!positions.has(range.threadId)) positions.set(range.threadId, range.from);
  return positions;
}

const activeKey = new PluginKey<{ threadId: string | null; decorations: DecorationSet }>("commentActive");

function activeDecorations(doc: PMNode, threadId: string | null): DecorationSet {
  if (!threadId) return DecorationSet.empty;
  const decorations = commentRanges(doc)
    .filter((range) => range.threadId === threadId)
    .map((range) => Decoration.inline(range.from, range.to, { class: "kestro-hl-comment-active" }));
  return DecorationSet.create(doc, decorations);
}

export function activeCommentThread(state: EditorState): string | null {
  return activeKey.getState(state)?.threadId ?? null;
}

export const CommentAnchors = Extension.create({
  name: "commentAnchors",

  addCommands() {
    return {
      addCommentMark:
        (from, to, threadId) =>
        ({ tr, dispatch }) => {
          if (to <= from || from < 0 || to > tr.doc.content.size) return false;
          if (dispatch) {
            tr.addMark(from, to, tr.doc.type.schema.marks.comment!.create({ threadId }));
            tr.setMeta("addToHistory", false).setMeta(AUTHORSHIP_SUPPRESS, true);
          }
          return true;
        },
      removeCommentMark:
        (threadId) =>
        ({ tr, dispatch }) => {
          const ranges = commentRanges(tr.doc).filter((range) => range.threadId === threadId);
          if (ranges.length === 0) return false;
          if (dispatch) {
            const type = tr.doc.type.schema.marks.comment!;
            for (const range of ranges) {
              tr.doc.nodesBetween(range.from, range.to, (node, pos) => {
                const mark = node.isText ? node.marks.find((m) => m.type === type && String(m.attrs.threadId) === threadId) : undefined;
                if (mark) tr.removeMark(Math.max(pos, range.from), Math.min(pos + node.nodeSize, range.to), mark);
              });
            }
            tr.setMeta("addToHistory", false).setMeta(AUTHORSHIP_SUPPRESS, true);
          }
          return true;
        },
      setActiveCommentThread:
        (threadId) =>
        ({ tr, dispatch }) => {
          if (dispatch) tr.setMeta(activeKey, threadId).setMeta("addToHistory", false);
          return true;
        },
    };
  },

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: activeKey,
        state: {
          init: () => ({ threadId: null as string | null, decorations: DecorationSet.empty }),
          apply(tr, value) {
            const set = tr.getMeta(activeKey) as string | null | undefined;
            if (set !== undefined) return { threadId: set, decorations: activeDecorations(tr.doc, set) };
            if (value.threadId && tr.docChanged) return { threadId: value.threadId, decorations: activeDecorations(tr.doc, value.threadId) };
            return value;
          },
        },
        props: {
          decorations: (state) => activeKey.getState(state)?.decorations ?? DecorationSet.empty,
        },
      }),
    ];
  },
});
