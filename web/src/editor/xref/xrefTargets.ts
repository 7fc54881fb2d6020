// Figures, tables and sections a cross-reference can point at, numbered in document
// order, and the live labels of the cross-references that name them. A reference whose
// target is gone shows "??" instead of a stale number.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { ReplaceStep } from "@tiptap/pm/transform";
import type { Fragment, Slice } from "@tiptap/pm/model";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import type { Node as PMNode } from "@tiptap/pm/model";
import { randomUuid } from "../../core/randomId.ts";
import type { CrossrefTargetType } from "../schema/nodes/crossref.ts";

export interface XrefTarget {
  type: CrossrefTargetType;
  id: string | null;
  pos: number;
  label: string;
  preview: string;
}

const PREVIEW_LENGTH = 60;

export function collectXrefTargets(doc: PMNode): XrefTarget[] {
  const targets: XrefTarget[] = [];
  let figures = 0;
  let tables = 0;
  const levels = [0, 0, 0, 0, 0, 0];
  doc.descendants((node, pos) => {
    const name = node.type.name;
    if (name === "documentImage") {
      figures += 1;
      const attachmentId = node.attrs.attachmentId as string | null;
      const label = `Fig. ${figures}`;
      targets.push({ type: "figure", id: attachmentId ? `img:${attachmentId}` : null, pos, label, preview: (node.attrs.alt as string) || `Figure ${figures}` });
      return false;
    }
    if (name === "table") {
      tables += 1;
      const label = `Table ${tables}`;
      targets.push({ type: "table", id: (node.attrs.xrefId as string | null) ?? null, pos, label, preview: node.textContent.slice(0, PREVIEW_LENGTH) || label });
      return true;
    }
    if (name === "heading") {
      const level = Math.min(6, Math.max(1, Number(node.attrs.level) || 1));
      levels[level - 1]! += 1;
      for (let i = level; i < 6; i++) levels[i] = 0;
      const label = `§${levels.filter((n) => n !== 0).join(".")}`;
      targets.push({ type: "section", id: (node.attrs.xrefId as string | null) ?? null, pos, label, preview: node.textContent.slice(0, PREVIEW_LENGTH) || label });
      return false;
    }
    return !node.isTextblock;
  });
  return targets;
}

/** The label of each target id: the first target with that id wins. */
export function labelsById(targets: readonly XrefTarget[]): Map<string, string> {
  const labels = new Map<string, string>();
  for (const t of targets) if (t.id && !labels.has(t.id)) labels.set(t.id, t.label);
  return labels;
}

function crossrefDecorations(doc: PMNode): DecorationSet {
  const decorations: Decoration[] = [];
  let labels: Map<string, string> | null = null;
  doc.descendants((node, pos) => {
    if (node.type.name !== "crossref") return true;
    labels ??= labelsById(collectXrefTargets(doc));
    const id = node.attrs.targetId as string | null;
    const label = id ? labels.get(id) : undefined;
    decorations.push(
      Decoration.node(pos, pos + node.nodeSize, label ? { "data-xref-label": label } : { "data-xref-label": "??", "data-xref-missing": "" }),
    );
    return false;
  });
  return DecorationSet.create(doc, decorations);
}

const xrefLabelsKey = new PluginKey<DecorationSet>("kestroXrefLabels");

const STRUCTURE = new Set(["crossref", "documentImage", "table", "heading"]);

function holdsStructure(fragment: Fragment): boolean {
  let found = false;
  fragment.descendants((node) => {
    if (found) return false;
    if (STRUCTURE.has(node.type.name)) found = true;
    return !found && !node.isTextblock;
  });
  return found;
}

/**
 * Whether a change can alter a label: it adds or removes a reference or a target, or
 * changes a node's attributes. Typing inside a paragraph or a heading cannot, and then
 * the labels are only mapped, not recomputed over the whole document.
 */
export function changesXrefStructure(tr: Transaction): boolean {
  return tr.steps.some((step, i) => {
    if (!(step instanceof ReplaceStep)) return true;
    const { from, to, slice } = step as unknown as { from: number; to: number; slice: Slice };
    if (holdsStructure(slice.content)) return true;
    return to > from && holdsStructure(tr.docs[i]!.slice(from, to).content);
  });
}

export function newXrefId(): string {
  return `xref-${randomUuid()}`;
}

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    xrefTargets: {
      insertCrossReference: (attrs: { targetType: CrossrefTargetType; targetId: string }) => ReturnType;
      assignXrefId: (pos: number, id: string) => ReturnType;
    };
  }
}

export const XrefTargets = Extension.create({
  name: "xrefTargets",
  addCommands() {
    return {
      insertCrossReference:
        ({ targetType, targetId }) =>
        ({ commands }) =>
          commands.insertContent({ type: "crossref", attrs: { targetType, targetId } }),
      assignXrefId:
        (pos, id) =>
        ({ tr, state, dispatch }) => {
          const node = state.doc.nodeAt(pos);
          if (!node || (node.type.name !== "table" && node.type.name !== "heading")) return false;
          if (dispatch) tr.setNodeAttribute(pos, "xrefId", id);
          return true;
        },
    };
  },
  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: xrefLabelsKey,
        state: {
          init: (_c, state) => crossrefDecorations(state.doc),
          apply: (tr, set) => (!tr.docChanged ? set : changesXrefStructure(tr) ? crossrefDecorations(tr.doc) : set.map(tr.mapping, tr.doc)),
        },
        props: { decorations: (state) => xrefLabelsKey.getState(state) },
      }),
    ];
  },
});
