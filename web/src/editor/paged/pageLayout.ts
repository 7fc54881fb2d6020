// The paged view: the continuous document laid out on A4 pages. Blocks are measured
// after each change and a page gap is drawn before each block that no longer fits on
// the page above; a block taller than a page stands alone and is never split. Gaps are
// decorations, so the stored document never changes, and new breaks are kept by a
// transaction outside undo history.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, type EditorState, type Transaction } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type EditorView } from "@tiptap/pm/view";
import type { Node as PMNode } from "@tiptap/pm/model";
import { AUTHORSHIP_SUPPRESS } from "../core/transactionMeta.ts";

export interface PageMetrics {
  pageWidth: number;
  pageHeight: number;
  margin: number;
  gap: number;
}

export const A4_METRICS: PageMetrics = { pageWidth: 794, pageHeight: 1123, margin: 96, gap: 24 };

export const usableHeight = (m: PageMetrics) => m.pageHeight - 2 * m.margin;
export const gapHeight = (m: PageMetrics) => m.margin + m.gap + m.margin;

export type PageMode = "continuous" | "paged";

export interface PageLayoutState {
  mode: PageMode;
  metrics: PageMetrics;
  breaks: number[];
  pageCount: number;
  decorations: DecorationSet;
}

/**
 * Indexes of the blocks that start a new page, given each block's height: a block
 * starts a page when the page already holds something and the block would overflow it.
 */
export function pageBreakIndexes(heights: readonly number[], usable: number): number[] {
  const breaks: number[] = [];
  let s = 0;
  heights.forEach((h, i) => {
    const c = Math.max(0, h);
    if (s > 0 && s + c > usable) {
      breaks.push(i);
      s = c;
    } else s += c;
  });
  return breaks;
}

export const pageLayoutKey = new PluginKey<PageLayoutState>("pageLayout");

interface LayoutMeta {
  mode?: PageMode;
  metrics?: PageMetrics;
  breaks?: number[];
}

function gapWidget(pos: number, pageNumber: number, metrics: PageMetrics): Decoration {
  return Decoration.widget(
    pos,
    () => {
      const gap = document.createElement("div");
      gap.className = "kestro-page-gap";
      gap.contentEditable = "false";
      gap.style.height = `${gapHeight(metrics)}px`;
      gap.style.setProperty("--kestro-page-margin", `${metrics.margin}px`);
      gap.style.setProperty("--kestro-page-gap", `${metrics.gap}px`);
      const number = document.createElement("span");
      number.className = "kestro-page-gap-number";
      number.textContent = String(pageNumber);
      gap.append(number);
      return gap;
    },
    { side: -1, key: `page-gap:${pageNumber}:${metrics.margin}:${metrics.gap}`, ignoreSelection: true, kestroPageGap: true },
  );
}

function gapDecorations(doc: PMNode, breaks: readonly number[], metrics: PageMetrics): DecorationSet {
  return DecorationSet.create(doc, breaks.map((pos, i) => gapWidget(pos, i + 1, metrics)));
}

function sameBreaks(a: readonly number[], b: readonly number[]): boolean {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

export function setPageMode(tr: Transaction, mode: PageMode): Transaction {
  return tr.setMeta(pageLayoutKey, { mode } satisfies LayoutMeta).setMeta("addToHistory", false).setMeta(AUTHORSHIP_SUPPRESS, true);
}

export function readPageLayout(state: EditorState): Pick<PageLayoutState, "mode" | "pageCount" | "metrics"> {
  const s = pageLayoutKey.getState(state);
  return s ? { mode: s.mode, pageCount: s.mode === "paged" ? s.pageCount : 1, metrics: s.metrics } : { mode: "continuous", pageCount: 1, metrics: A4_METRICS };
}

/** Heights of the top-level blocks as laid out, margins included. */
function measureBlocks(view: EditorView): number[] {
  const doc = view.state.doc;
  const heights: number[] = [];
  const marginCache = new Map<string, number>();
  doc.forEach((node, offset) => {
    const dom = view.nodeDOM(offset);
    if (!(dom instanceof HTMLElement)) {
      heights.push(0);
      return;
    }
    const key = `${dom.tagName}.${dom.className}`;
    let margins = marginCache.get(key);
    if (margins === undefined) {
      const style = getComputedStyle(dom);
      // Margins between blocks collapse: each block brings the larger of its two.
      margins = Math.max(parseFloat(style.marginTop) || 0, parseFloat(style.marginBottom) || 0);
      marginCache.set(key, margins);
    }
    void node;
    heights.push(dom.offsetHeight + margins);
  });
  return heights;
}

function blockStarts(doc: PMNode): number[] {
  const starts: number[] = [];
  doc.forEach((_n, offset) => starts.push(offset));
  return starts;
}

class PageMeasurer {
  private frame: number | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly resize: ResizeObserver | null;
  private readonly onLoad = (e: Event) => {
    if ((e.target as HTMLElement | null)?.tagName === "IMG") this.schedule();
  };

  constructor(private view: EditorView) {
    this.resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => this.schedule());
    this.resize?.observe(view.dom);
    view.dom.addEventListener("load", this.onLoad, true);
    if (this.paged()) this.schedule();
  }

  private paged(): boolean {
    return pageLayoutKey.getState(this.view.state)?.mode === "paged";
  }

  update(view: EditorView, prev: EditorState): void {
    this.view = view;
    const before = pageLayoutKey.getState(prev);
    const now = pageLayoutKey.getState(view.state);
    if (!now || now.mode !== "paged") return;
    if (view.state.doc !== prev.doc || before?.mode !== "paged" || before.metrics !== now.metrics) this.schedule();
  }

  /** One measurement per frame however many changes asked for it; 16 ms where frames do not run. */
  schedule(): void {
    if (this.frame !== null || this.timer !== null) return;
    const run = () => {
      if (this.frame !== null) cancelAnimationFrame(this.frame);
      if (this.timer !== null) clearTimeout(this.timer);
      this.frame = null;
      this.timer = null;
      this.measure();
    };
    if (typeof requestAnimationFrame === "function") this.frame = requestAnimationFrame(run);
    this.timer = setTimeout(run, 16);
  }

  private measure(): void {
    const state = pageLayoutKey.getState(this.view.state);
    if (!state || state.mode !== "paged" || !this.view.dom.isConnected) return;
    const starts = blockStarts(this.view.state.doc);
    const indexes = pageBreakIndexes(measureBlocks(this.view), usableHeight(state.metrics));
    const breaks = indexes.map((i) => starts[i]!);
    if (sameBreaks(breaks, state.breaks)) return;
    this.view.dispatch(
      this.view.state.tr.setMeta(pageLayoutKey, { breaks } satisfies LayoutMeta).setMeta("addToHistory", false).setMeta(AUTHORSHIP_SUPPRESS, true),
    );
  }

  destroy(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    if (this.timer !== null) clearTimeout(this.timer);
    this.resize?.disconnect();
    this.view.dom.removeEventListener("load", this.onLoad, true);
  }
}

export const PageLayout = Extension.create<Record<string, never>, { mode: PageMode }>({
  name: "pageLayout",
  // The mode the view asked for: a load builds a fresh editor state, which starts from it.
  addStorage() {
    return { mode: "continuous" };
  },
  addProseMirrorPlugins() {
    const storage = this.storage;
    return [
      new Plugin<PageLayoutState>({
        key: pageLayoutKey,
        state: {
          init: () => ({ mode: storage.mode, metrics: A4_METRICS, breaks: [], pageCount: 1, decorations: DecorationSet.empty }),
          apply(tr, prev) {
            const meta = tr.getMeta(pageLayoutKey) as LayoutMeta | undefined;
            let { mode, metrics, breaks, decorations } = prev;
            if (tr.docChanged) {
              breaks = breaks.map((b) => tr.mapping.map(b, -1)).filter((b, i, all) => i === 0 || b !== all[i - 1]);
              decorations = decorations.map(tr.mapping, tr.doc);
            }
            if (meta) {
              const rebuild = (meta.mode !== undefined && meta.mode !== mode) || (meta.metrics !== undefined && meta.metrics !== metrics);
              mode = meta.mode ?? mode;
              metrics = meta.metrics ?? metrics;
              if (meta.breaks) breaks = meta.breaks;
              if (mode === "continuous") {
                breaks = [];
                decorations = DecorationSet.empty;
              } else if (rebuild || meta.breaks) decorations = gapDecorations(tr.doc, breaks, metrics);
            }
            return { mode, metrics, breaks, pageCount: breaks.length + 1, decorations };
          },
        },
        view: (view) => new PageMeasurer(view),
        props: {
          decorations: (state) => pageLayoutKey.getState(state)?.decorations,
        },
      }),
    ];
  },
});
