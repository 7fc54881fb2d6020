// Decoration-only highlight layers through which the language and integrity tools
// mark text. Nothing here is ever part of the document or its HTML.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, type EditorState } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";

export const MAX_HIGHLIGHTS = 200;

export interface RangeItem {
  from: number;
  to: number;
}

type LayerMeta<T> = { set: T[] } | { clear: true };

/**
 * Keeps the items inside the document with from < to; when more than the limit
 * remain, the ones nearest the caret win. The result is sorted by start.
 */
export function selectHighlightItems<T extends RangeItem>(
  items: readonly T[],
  docSize: number,
  caret: number,
  layerName: string,
  limit = MAX_HIGHLIGHTS,
): T[] {
  let kept = items.filter((i) => Number.isFinite(i.from) && Number.isFinite(i.to) && i.from >= 0 && i.to <= docSize && i.from < i.to);
  if (kept.length > limit) {
    console.warn(`[${layerName}] ${kept.length} highlights; showing the ${limit} nearest the caret`);
    const distance = (i: T) => Math.min(Math.abs(i.from - caret), Math.abs(i.to - caret));
    kept = kept
      .map((item, index) => ({ item, index, d: distance(item) }))
      .sort((a, b) => a.d - b.d || a.index - b.index)
      .slice(0, limit)
      .map((e) => e.item);
  }
  return kept.sort((a, b) => a.from - b.from || a.to - b.to);
}

export interface HighlightLayerDefinition<T extends RangeItem> {
  name: string;
  setCommand: string;
  clearCommand: string;
  decorate(item: T): { class: string; attrs?: Record<string, string> };
}

export function highlightLayerPlugin<T extends RangeItem>(def: HighlightLayerDefinition<T>, key: PluginKey) {
  return new Plugin<DecorationSet>({
    key,
    state: {
      init: () => DecorationSet.empty,
      apply(tr, set, _old, state: EditorState) {
        const meta = tr.getMeta(key) as LayerMeta<T> | undefined;
        if (meta && "clear" in meta) return DecorationSet.empty;
        if (meta && "set" in meta) {
          const items = selectHighlightItems(meta.set, state.doc.content.size, state.selection.head, def.name);
          return DecorationSet.create(
            state.doc,
            items.map((item) => {
              const look = def.decorate(item);
              return Decoration.inline(item.from, item.to, { class: look.class, ...(look.attrs ?? {}) });
            }),
          );
        }
        return tr.docChanged ? set.map(tr.mapping, tr.doc) : set;
      },
    },
    props: {
      decorations(state) {
        return key.getState(state);
      },
    },
  });
}

/** Builds one layer extension with its set and clear commands. */
export function createHighlightLayer<T extends RangeItem>(def: HighlightLayerDefinition<T>) {
  const key = new PluginKey<DecorationSet>(def.name);
  layerKeys.set(def.name, key);
  return Extension.create({
    name: def.name,
    addCommands() {
      return {
        [def.setCommand]:
          (items: T[]) =>
          ({ tr, dispatch }: { tr: import("@tiptap/pm/state").Transaction; dispatch?: unknown }) => {
            if (dispatch) tr.setMeta(key, { set: items ?? [] }).setMeta("addToHistory", false);
            return true;
          },
        [def.clearCommand]:
          () =>
          ({ tr, dispatch }: { tr: import("@tiptap/pm/state").Transaction; dispatch?: unknown }) => {
            if (dispatch) tr.setMeta(key, { clear: true }).setMeta("addToHistory", false);
            return true;
          },
      } as never;
    },
    addProseMirrorPlugins() {
      return [highlightLayerPlugin(def, key)];
    },
  });
}

const layerKeys = new Map<string, PluginKey<DecorationSet>>();

/** The decorations a layer currently shows (for tests and tools that read them back). */
export function decorationsOf(state: EditorState, layerName: string): DecorationSet | undefined {
  return layerKeys.get(layerName)?.getState(state);
}
