// Adjacent parenthetical citations read as one group: "(Lee, 2020) (Kim, 2019)" is drawn
// as a single bracketed cluster. Decorations only (never saved), recomputed on every
// change. The node view splits a parenthetical citation's brackets into their own spans
// so the cluster's inner brackets can be hidden by the stylesheet.
import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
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

function clusterDecorations(doc: PMNode): DecorationSet {
  const decorations: Decoration[] = [];
  const close = (run: Run) => {
    if (run.citations.length < 2) return;
    run.citations.forEach(({ pos, size }, i) => {
      const role = i === 0 ? "head" : i === run.citations.length - 1 ? "tail" : "mid";
      decorations.push(Decoration.node(pos, pos + size, { "data-cite-cluster": role }));
    });
    for (const gap of run.gaps) if (gap.to > gap.from) decorations.push(Decoration.inline(gap.from, gap.to, { class: "kestro-cite-gap" }));
  };
  doc.descendants((block, blockPos) => {
    if (!block.isTextblock) return true;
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
    return false;
  });
  return DecorationSet.create(doc, decorations);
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
          apply: (tr, old) => (tr.docChanged ? clusterDecorations(tr.doc) : old),
        },
        props: {
          decorations: (state) => citationClustersKey.getState(state),
          nodeViews: { citation: (node) => citationView(node) },
        },
      }),
    ];
  },
});
