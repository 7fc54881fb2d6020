// Math and code rendering arrive only when a document needs them: the first formula
// fetches the typesetter, the first code block the highlighter, each as its own chunk,
// and its decoration plugin joins the running editor. A failed fetch is tried again
// at the next update, twice at most, so an offline writer is not asked every key.
import { Extension, type Editor } from "@tiptap/core";
import type { Plugin } from "@tiptap/pm/state";
import type { Transaction } from "@tiptap/pm/state";
import { blockNeedsMath, isCodeBlock } from "../math/mathRuns.ts";
import { AUTHORSHIP_SUPPRESS, PROGRAMMATIC_LOAD } from "../core/transactionMeta.ts";
import { allTextblocks, changedRanges, textblocksIn, type BlockAt } from "./changedBlocks.ts";
import type { Node as PMNode } from "@tiptap/pm/model";

export interface Renderer {
  name: string;
  /** Whether this text block asks for the renderer. */
  needed(block: PMNode): boolean;
  load(): Promise<Plugin>;
}

export const MAX_LOAD_FAILURES = 2;

export const defaultRenderers: Renderer[] = [
  {
    name: "math",
    needed: blockNeedsMath,
    load: () => import("../math/mathDecorations.ts").then((m) => m.createMathRenderPlugin()),
  },
  {
    name: "code",
    needed: isCodeBlock,
    load: () => import("./codeHighlight.ts").then((m) => m.createCodeHighlightPlugin()),
  },
];

interface RendererState {
  status: "idle" | "loading" | "loaded" | "given-up";
  failures: number;
}

/** Looks at the document after each change and starts each renderer it newly needs. */
export class RendererLoader {
  private readonly states = new Map<string, RendererState>();
  private destroyed = false;
  /** A fetch failed: the next change looks at the whole document again. */
  private rescan = false;

  constructor(
    private readonly editor: Editor,
    private readonly renderers: Renderer[],
  ) {}

  /** After a load, every block counts; after an edit, only the blocks it touched. */
  checkTransaction(tr: Transaction, doc: PMNode): void {
    if (!tr.docChanged) return;
    const whole = this.rescan || tr.getMeta(PROGRAMMATIC_LOAD) === true || tr.getMeta("preventUpdate") === true;
    this.rescan = false;
    this.check(whole ? allTextblocks(doc) : textblocksIn(doc, changedRanges(tr)));
  }

  check(blocks: BlockAt[]): void {
    for (const r of this.renderers) {
      const s = this.states.get(r.name) ?? { status: "idle", failures: 0 };
      this.states.set(r.name, s);
      if (s.status !== "idle" || !blocks.some((b) => r.needed(b.node))) continue;
      s.status = "loading";
      r.load().then(
        (plugin) => {
          if (this.destroyed || this.editor.isDestroyed) return;
          s.status = "loaded";
          this.editor.registerPlugin(plugin);
          // A selection-only step so the new decorations are drawn now.
          const { state } = this.editor.view;
          this.editor.view.dispatch(state.tr.setSelection(state.selection).setMeta("addToHistory", false).setMeta(AUTHORSHIP_SUPPRESS, true));
        },
        () => {
          s.failures += 1;
          s.status = s.failures >= MAX_LOAD_FAILURES ? "given-up" : "idle";
          this.rescan = s.status === "idle";
        },
      );
    }
  }

  status(name: string): RendererState["status"] {
    return this.states.get(name)?.status ?? "idle";
  }

  destroy(): void {
    this.destroyed = true;
  }
}

export interface LazyAcademicRenderingOptions {
  renderers: Renderer[];
}

export const LazyAcademicRendering = Extension.create<LazyAcademicRenderingOptions, { loader: RendererLoader | null }>({
  name: "lazyAcademicRendering",
  addOptions() {
    return { renderers: defaultRenderers };
  },
  addStorage() {
    return { loader: null };
  },
  onBeforeCreate() {
    this.storage.loader = new RendererLoader(this.editor, this.options.renderers);
  },
  onCreate() {
    this.storage.loader?.check(allTextblocks(this.editor.state.doc));
  },
  onTransaction({ transaction }) {
    this.storage.loader?.checkTransaction(transaction, this.editor.state.doc);
  },
  onDestroy() {
    this.storage.loader?.destroy();
  },
});
