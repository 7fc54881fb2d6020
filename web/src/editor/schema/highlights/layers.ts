// The highlight layers of the writing tools. CSS switches a layer off through the
// editor surface's data-hl-off list (see highlightLayerNames).
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { createHighlightLayer, type RangeItem } from "./highlightLayer.ts";

/** Layer names of the UI store's highlight switches, all on by default. */
export const HIGHLIGHT_LAYER_NAMES = ["translate", "grammar", "style", "scan", "citation"] as const;
export type HighlightLayerName = (typeof HIGHLIGHT_LAYER_NAMES)[number];

export interface GrammarHighlight extends RangeItem {
  severity: "error" | "warning" | "suggestion";
  active?: boolean;
  id?: string;
}
export interface ReviewHighlight extends RangeItem {
  id?: string;
  active?: boolean;
}
export interface TranslationHighlight extends RangeItem {
  id?: string;
  kind?: string;
  active?: boolean;
  dimmed?: boolean;
}
export interface SeverityHighlight extends RangeItem {
  severity: "low" | "medium" | "high";
}
export interface ScanGutterItem extends RangeItem {
  kind: "plagiarism" | "aidetect";
}

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    kestroHighlightLayers: {
      setGrammarHighlights: (items: GrammarHighlight[]) => ReturnType;
      clearGrammarHighlights: () => ReturnType;
      setReviewHighlights: (items: ReviewHighlight[]) => ReturnType;
      clearReviewHighlights: () => ReturnType;
      setTranslationHighlights: (items: TranslationHighlight[]) => ReturnType;
      clearTranslationHighlights: () => ReturnType;
      setPlagiarismHighlights: (items: SeverityHighlight[]) => ReturnType;
      clearPlagiarismHighlights: () => ReturnType;
      setAIDetectHighlights: (items: SeverityHighlight[]) => ReturnType;
      clearAIDetectHighlights: () => ReturnType;
      setScanGutterMarks: (items: ScanGutterItem[]) => ReturnType;
      clearScanGutterMarks: () => ReturnType;
    };
  }
}

const withOptional = (attrs: Record<string, string | undefined>): Record<string, string> => {
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(attrs)) if (v !== undefined && v !== "") out[k] = v;
  return out;
};

export const GrammarHighlightLayer = createHighlightLayer<GrammarHighlight>({
  name: "kestroGrammarHighlight",
  setCommand: "setGrammarHighlights",
  clearCommand: "clearGrammarHighlights",
  decorate: (i) => ({
    class: `kestro-hl-grammar-${i.severity}${i.active ? " kestro-hl-grammar-active" : ""}`,
    attrs: withOptional({ "data-kestro-grammar-id": i.id }),
  }),
});

export const ReviewHighlightLayer = createHighlightLayer<ReviewHighlight>({
  name: "kestroReviewHighlight",
  setCommand: "setReviewHighlights",
  clearCommand: "clearReviewHighlights",
  decorate: (i) => ({
    class: `kestro-hl-review${i.active ? " kestro-hl-review-active" : ""}`,
    attrs: withOptional({ "data-kestro-review-id": i.id }),
  }),
});

export const TranslationHighlightLayer = createHighlightLayer<TranslationHighlight>({
  name: "kestroTranslationHighlight",
  setCommand: "setTranslationHighlights",
  clearCommand: "clearTranslationHighlights",
  decorate: (i) => ({
    class: [
      "kestro-hl-translate-overlay",
      i.active ? "kestro-hl-translate-overlay-active" : "",
      i.dimmed ? "kestro-hl-translate-overlay-dimmed" : "",
    ]
      .filter(Boolean)
      .join(" "),
    attrs: withOptional({ "data-kestro-translate-id": i.id, "data-kestro-translate-kind": i.kind }),
  }),
});

export const PlagiarismHighlightLayer = createHighlightLayer<SeverityHighlight>({
  name: "kestroPlagiarismHighlight",
  setCommand: "setPlagiarismHighlights",
  clearCommand: "clearPlagiarismHighlights",
  decorate: (i) => ({ class: `kestro-hl-plagiarism kestro-hl-plagiarism-${i.severity}` }),
});

export const AIDetectHighlightLayer = createHighlightLayer<SeverityHighlight>({
  name: "kestroAIDetectHighlight",
  setCommand: "setAIDetectHighlights",
  clearCommand: "clearAIDetectHighlights",
  decorate: (i) => ({
    class: i.severity === "high" ? "cw-aidetect cw-aidetect-error" : i.severity === "medium" ? "cw-aidetect cw-aidetect-warning" : "cw-aidetect",
  }),
});

export interface GutterMark {
  pos: number;
  end: number;
  kind: ScanGutterItem["kind"];
}

/** One mark per text block touched and kind: clamped, de-duplicated, sorted by start then end. */
export function gutterMarks(doc: PMNode, items: readonly ScanGutterItem[]): GutterMark[] {
  const size = doc.content.size;
  const seen = new Map<string, GutterMark>();
  for (const item of items) {
    const from = Math.max(0, Math.min(size, item.from));
    const to = Math.max(from, Math.min(size, item.to));
    doc.nodesBetween(from, to > from ? to : Math.min(size, from + 1), (node, pos) => {
      if (!node.isTextblock) return true;
      const key = `${pos}:${item.kind}`;
      if (!seen.has(key)) seen.set(key, { pos, end: pos + node.nodeSize, kind: item.kind });
      return false;
    });
  }
  return [...seen.values()].sort((a, b) => a.pos - b.pos || a.end - b.end);
}

const gutterKey = new PluginKey<DecorationSet>("kestroScanGutter");

export const ScanGutter = Extension.create({
  name: "kestroScanGutter",
  addCommands() {
    return {
      setScanGutterMarks:
        (items: ScanGutterItem[]) =>
        ({ tr, dispatch }) => {
          if (dispatch) tr.setMeta(gutterKey, { set: items ?? [] }).setMeta("addToHistory", false);
          return true;
        },
      clearScanGutterMarks:
        () =>
        ({ tr, dispatch }) => {
          if (dispatch) tr.setMeta(gutterKey, { clear: true }).setMeta("addToHistory", false);
          return true;
        },
    };
  },
  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: gutterKey,
        state: {
          init: () => DecorationSet.empty,
          apply(tr, set) {
            const meta = tr.getMeta(gutterKey) as { set: ScanGutterItem[] } | { clear: true } | undefined;
            if (meta && "clear" in meta) return DecorationSet.empty;
            if (meta && "set" in meta) {
              return DecorationSet.create(
                tr.doc,
                gutterMarks(tr.doc, meta.set).map((m) =>
                  Decoration.node(m.pos, m.end, { class: m.kind === "plagiarism" ? "kestro-scan-gutter-plag" : "kestro-scan-gutter-ai" }),
                ),
              );
            }
            return tr.docChanged ? set.map(tr.mapping, tr.doc) : set;
          },
        },
        props: {
          decorations: (state) => gutterKey.getState(state),
        },
      }),
    ];
  },
});

export const highlightLayerExtensions = [
  GrammarHighlightLayer,
  ReviewHighlightLayer,
  TranslationHighlightLayer,
  PlagiarismHighlightLayer,
  AIDetectHighlightLayer,
  ScanGutter,
];
