// Adjacent parenthetical citations read as one group: "(Lee, 2020) (Kim, 2019)" is drawn
// as a single bracketed cluster. Decorations only (never saved), recomputed on every
// change. The node view splits a parenthetical citation's brackets into their own spans
// so the cluster's inner brackets can be hidden by the stylesheet.
import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type NodeView } from "@tiptap/pm/view";
import { citationHtmlAttributes, type CitationAttrs } from "../schema/nodes/citation.ts";

export const citationClustersKey = new PluginKey<DecorationSet>("kestroCitationClusters");

const SPACES = /^[ \u00a0]*$/;

/** "(…)" with a letter inside and no inner brackets, in a style that is not a notes style. */
export function isClusterable(attrs: Pick<CitationAttrs, "format" | "rendered" | "form">): boolean {
  if (attrs.form === "narrative" || /notes$/i.test(attrs.format ?? "")) return false;
  const r = (attrs.rendered ?? "").trim();
  return /^\([^()]*\)$/.test(r) && /\p{L}/u.test(r);
}

interface Run {
  citations: Array<{ pos: number; size: number }>;
  gaps: Array<{ from: number; to: number }>;
}

/** The cluster decorations of one text block starting at `blockPos`. */
function blockDecorations(block: PMNode, blockPos: number, out: Decoration[]): void {
  const close = (run: Run) => {
    if (run.citations.length < 2) return;
    run.citations.forEach(({ pos, size }, i) => {
      const role = i === 0 ? "head" : i === run.citations.length - 1 ? "tail" : "mid";
      out.push(Decoration.node(pos, pos + size, { "data-cite-cluster": role }));
    });
    for (const gap of run.gaps) if (gap.to > gap.from) out.push(Decoration.inline(gap.from, gap.to, { class: "kestro-cite-gap" }));
  };
  let run: Run = { citations: [], gaps: [] };
  let pendingGap: { from: number; to: number } | null = null;
  block.forEach((child, offset) => {
    const pos = blockPos + 1 + offset;
    const inLink = child.marks.some((m) => m.type.name === "link");
    if (child.type.name === "citation" && !inLink && isClusterable(child.attrs as CitationAttrs)) {
      if (run.citations.length > 0 && pendingGap) run.gaps.push(pendingGap);
      run.citations.push({ pos, size: child.nodeSize });
      pendingGap = { from: pos + child.nodeSize, to: pos + child.nodeSize };
      return;
    }
    if (child.isText && SPACES.test(child.text ?? "") && run.citations.length > 0 && pendingGap && pendingGap.to === pos) {
      pendingGap = { from: pendingGap.from, to: pos + child.nodeSize };
      return;
    }
    close(run);
    run = { citations: [], gaps: [] };
    pendingGap = null;
  });
  close(run);
}

function textblocksIn(doc: PMNode, from: number, to: number, visit: (block: PMNode, pos: number) => void): void {
  doc.nodesBetween(Math.max(0, from), Math.min(doc.content.size, to), (node, pos) => {
    if (node.isTextblock) {
      visit(node, pos);
      return false;
    }
    return true;
  });
}

function clusterDecorations(doc: PMNode): DecorationSet {
  const decorations: Decoration[] = [];
  textblocksIn(doc, 0, doc.content.size, (block, pos) => blockDecorations(block, pos, decorations));
  return DecorationSet.create(doc, decorations);
}

/**
 * After an edit only the text blocks it touched are looked at again; the rest of the
 * decorations move with the text. Typing in a long document stays cheap.
 */
function updatedDecorations(tr: Transaction, old: DecorationSet): DecorationSet {
  const ranges: Array<[number, number]> = [];
  tr.mapping.maps.forEach((map, i) => {
    const rest = tr.mapping.slice(i + 1);
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => ranges.push([rest.map(newStart, -1), rest.map(newEnd, 1)]));
  });
  let set = old.map(tr.mapping, tr.doc);
  for (const [from, to] of ranges) {
    textblocksIn(tr.doc, from, to, (block, pos) => {
      const end = pos + block.nodeSize;
      set = set.remove(set.find(pos, end));
      const fresh: Decoration[] = [];
      blockDecorations(block, pos, fresh);
      if (fresh.length > 0) set = set.add(tr.doc, fresh);
    });
  }
  return set;
}

/** A citation drawn with its brackets in spans of their own. */
function citationView(node: PMNode): NodeView {
  const dom = document.createElement("span");
  const draw = (n: PMNode) => {
    const attrs = n.attrs as CitationAttrs;
    for (const name of [...dom.getAttributeNames()]) if (name !== "data-cite-cluster") dom.removeAttribute(name);
    for (const [k, v] of Object.entries(citationHtmlAttributes(attrs))) if (v !== undefined && v !== null) dom.setAttribute(k, String(v));
    const text = attrs.rendered ?? "";
    dom.replaceChildren();
    if (isClusterable(attrs)) {
      const trimmed = text.trim();
      const open = document.createElement("span");
      open.className = "kestro-cite-open";
      open.textContent = "(";
      const close = document.createElement("span");
      close.className = "kestro-cite-close";
      close.textContent = ")";
      dom.append(open, trimmed.slice(1, -1), close);
    } else {
      dom.textContent = text;
    }
  };
  draw(node);
  let current = node;
  return {
    dom,
    update(next) {
      if (next.type !== current.type) return false;
      current = next;
      draw(next);
      return true;
    },
    ignoreMutation: () => true,
  };
}

export const CitationClusters = Extension.create({
  name: "kestroCitationClusters",
  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: citationClustersKey,
        state: {
          init: (_, state) => clusterDecorations(state.doc),
          apply: (tr, old) => (tr.docChanged ? updatedDecorations(tr, old) : old),
        },
        props: {
          decorations: (state) => citationClustersKey.getState(state),
          nodeViews: { citation: (node) => citationView(node) },
        },
      }),
    ];
  },
});
