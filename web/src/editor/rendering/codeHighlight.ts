// Coloured code blocks: each block's text runs through lowlight (the common languages)
// and its token classes become inline decorations. Loaded only once a document holds
// a code block; the stored HTML stays a plain code block.
import { createLowlight, common } from "lowlight";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import type { Node as PMNode } from "@tiptap/pm/model";
import { allTextblocks, changedRanges, textblocksIn, type BlockAt } from "./changedBlocks.ts";

const lowlight = createLowlight(common);

/** Guessing the language of a long block on every key would cost more than it shows. */
const AUTO_DETECT_LIMIT = 4000;

interface HastNode {
  type: string;
  value?: string;
  properties?: { className?: string[] };
  children?: HastNode[];
}

function tokens(language: string | null, text: string): HastNode {
  if (language && lowlight.registered(language)) return lowlight.highlight(language, text) as unknown as HastNode;
  if (text.length > AUTO_DETECT_LIMIT) return { type: "root", children: [{ type: "text", value: text }] };
  return lowlight.highlightAuto(text) as unknown as HastNode;
}

function blockDecorations({ node, pos }: BlockAt): Decoration[] {
  if (node.type.name !== "codeBlock" || node.textContent === "") return [];
  const out: Decoration[] = [];
  let offset = pos + 1;
  const walk = (n: HastNode, classes: string[]) => {
    if (n.type === "text") {
      const len = n.value?.length ?? 0;
      if (classes.length > 0 && len > 0) out.push(Decoration.inline(offset, offset + len, { class: classes.join(" ") }));
      offset += len;
      return;
    }
    const own = n.properties?.className ?? [];
    for (const child of n.children ?? []) walk(child, [...classes, ...own]);
  };
  walk(tokens((node.attrs.language as string | null) ?? null, node.textContent), []);
  return out;
}

const codeHighlightKey = new PluginKey<DecorationSet>("kestroCodeHighlight");

function redo(set: DecorationSet, doc: PMNode, blocks: BlockAt[]): DecorationSet {
  let next = set;
  for (const b of blocks) {
    next = next.remove(next.find(b.pos, b.pos + b.node.nodeSize));
    next = next.add(doc, blockDecorations(b));
  }
  return next;
}

export function createCodeHighlightPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: codeHighlightKey,
    state: {
      init: (_config, state) => DecorationSet.create(state.doc, allTextblocks(state.doc).flatMap(blockDecorations)),
      apply(tr, set, _old, state) {
        if (!tr.docChanged) return set;
        return redo(set.map(tr.mapping, tr.doc), state.doc, textblocksIn(state.doc, changedRanges(tr)));
      },
    },
    props: {
      decorations: (state) => codeHighlightKey.getState(state),
    },
  });
}
