// Typeset formulas: every "$…$" outside code shows as KaTeX output, except the one the
// caret is in, which shows its source for editing. Loaded only once a document holds a
// formula, with KaTeX and its fonts, so documents without math never fetch them.
// KaTeX runs with trust off: commands that could add links, classes or styles to the
// page (\href, \htmlClass, \includegraphics) render as errors, never as markup.
import katex from "katex";
import "katex/dist/katex.min.css";
import { Plugin, PluginKey, type EditorState } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";
import type { Node as PMNode } from "@tiptap/pm/model";
import { mathRunsInBlock, formulaAt } from "./mathRuns.ts";
import { allTextblocks, changedRanges, textblocksIn, type BlockAt } from "../rendering/changedBlocks.ts";
import { openEquationEditor } from "./equationEvents.ts";

export const mathRenderKey = new PluginKey<DecorationSet>("kestroMathRender");

const CACHE_LIMIT = 500;
const rendered = new Map<string, string | null>();

/** KaTeX's markup for a formula, or null when KaTeX refuses it (then its source shows). */
export function typeset(latex: string): string | null {
  const cached = rendered.get(latex);
  if (cached !== undefined) return cached;
  let html: string | null;
  try {
    html = katex.renderToString(latex, { throwOnError: true, trust: false, output: "htmlAndMathml" });
  } catch {
    html = null;
  }
  if (rendered.size >= CACHE_LIMIT) rendered.delete(rendered.keys().next().value!);
  rendered.set(latex, html);
  return html;
}

interface MathSpec {
  kestroMath: true;
  from: number;
  to: number;
}

function blockDecorations(block: BlockAt): Decoration[] {
  const out: Decoration[] = [];
  for (const run of mathRunsInBlock(block.node, block.pos)) {
    const html = typeset(run.latex);
    if (html === null) continue;
    const spec: MathSpec = { kestroMath: true, from: run.from, to: run.to };
    out.push(
      Decoration.inline(run.from, run.to, { class: "kestro-math-source" }, spec),
      Decoration.widget(
        run.from,
        () => {
          const el = document.createElement("span");
          el.className = "kestro-math-render";
          el.contentEditable = "false";
          el.setAttribute("data-latex", run.latex);
          el.innerHTML = html;
          return el;
        },
        { ...spec, side: -1, key: `math:${run.latex}`, ignoreSelection: true },
      ),
    );
  }
  return out;
}

function redo(set: DecorationSet, doc: PMNode, blocks: BlockAt[]): DecorationSet {
  let next = set;
  for (const b of blocks) {
    const end = b.pos + b.node.nodeSize;
    next = next.remove(next.find(b.pos, end));
    next = next.add(doc, blockDecorations(b));
  }
  return next;
}

/** Whether the formula [from, to) holds the caret or the whole selection. */
function holdsSelection(state: EditorState, from: number, to: number): boolean {
  const sel = state.selection;
  if (sel.empty) return sel.from > from && sel.from < to;
  return sel.from >= from && sel.to <= to;
}

export function createMathRenderPlugin(): Plugin<DecorationSet> {
  let editable = true;
  return new Plugin<DecorationSet>({
    key: mathRenderKey,
    state: {
      init: (_config, state) => DecorationSet.create(state.doc, allTextblocks(state.doc).flatMap(blockDecorations)),
      apply(tr, set, _old, state) {
        if (!tr.docChanged) return set;
        return redo(set.map(tr.mapping, tr.doc), state.doc, textblocksIn(state.doc, changedRanges(tr)));
      },
    },
    view(view) {
      editable = view.editable;
      return {
        update(v: EditorView) {
          editable = v.editable;
        },
      };
    },
    props: {
      decorations(state) {
        const set = mathRenderKey.getState(state);
        if (!set || !editable) return set;
        const { from, to } = state.selection;
        const isHeld = (spec: Partial<MathSpec>) => spec.kestroMath === true && holdsSelection(state, spec.from!, spec.to!);
        const held = set.find(from, to, isHeld);
        if (held.length === 0) return set;
        // The run's widget sits at its start, outside the range the caret touches.
        const whole = held.flatMap((d) => set.find(d.from, d.to, (spec: Partial<MathSpec>) => spec.kestroMath === true && spec.from === d.from));
        return set.remove(whole);
      },
      handleDOMEvents: {
        mousedown(view, event) {
          const el = (event.target as HTMLElement | null)?.closest?.(".kestro-math-render");
          if (!el || !view.editable || event.button !== 0) return false;
          const pos = view.posAtDOM(el, 0);
          const run = formulaAt(view.state.doc, pos);
          if (!run) return false;
          event.preventDefault();
          openEquationEditor(run);
          return true;
        },
      },
    },
  });
}
