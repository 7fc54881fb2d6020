// Places in the editor's chrome that other areas fill without editing it: items of the
// status bar and views of the document inspector. An area registers its part once (at
// import, or from its layout) and gets back the function that removes it.
import type { ComponentType } from "react";
import type { Editor } from "@tiptap/core";
import { create } from "zustand";

export interface StatusBarItem {
  id: string;
  /** Where it sits among the counts on the left: lower first; the built-in counts take 10 to 60. */
  order: number;
  Component: ComponentType;
}

export interface InspectorView {
  /** "readability", or a new tab's id. */
  id: string;
  titleKey?: string;
  Component: ComponentType<{ documentId: string }>;
}

/** Shown over the bottom of the editing surface of a loaded document (an area's review controls). */
export interface SurfaceItem {
  id: string;
  Component: ComponentType<{ editor: Editor; documentId: string }>;
}

interface ChromeSlots {
  statusItems: readonly StatusBarItem[];
  surfaceItems: readonly SurfaceItem[];
  inspectorViews: Readonly<Record<string, InspectorView>>;
}

export const chromeSlots = create<ChromeSlots>()(() => ({ statusItems: [], surfaceItems: [], inspectorViews: {} }));

export function registerStatusBarItem(item: StatusBarItem): () => void {
  chromeSlots.setState((s) => ({ statusItems: [...s.statusItems.filter((i) => i.id !== item.id), item].sort((a, b) => a.order - b.order) }));
  return () => chromeSlots.setState((s) => ({ statusItems: s.statusItems.filter((i) => i !== item) }));
}

export function registerSurfaceItem(item: SurfaceItem): () => void {
  chromeSlots.setState((s) => ({ surfaceItems: [...s.surfaceItems.filter((i) => i.id !== item.id), item] }));
  return () => chromeSlots.setState((s) => ({ surfaceItems: s.surfaceItems.filter((i) => i !== item) }));
}

export function registerInspectorView(view: InspectorView): () => void {
  chromeSlots.setState((s) => ({ inspectorViews: { ...s.inspectorViews, [view.id]: view } }));
  return () =>
    chromeSlots.setState((s) => {
      if (s.inspectorViews[view.id] !== view) return s;
      const { [view.id]: _gone, ...rest } = s.inspectorViews;
      return { inspectorViews: rest };
    });
}

/** The citation records of the open document, as the citations area knows them (none until it says). */
export const citationRecordsStore = create<{ documentId: string | null; recordIds: readonly string[] }>()(() => ({ documentId: null, recordIds: [] }));

/**
 * What a writing tool does for one of the editor's actions (a key or a selection-menu
 * entry) beyond opening its panel: hand over the selection, open a popover. Returns
 * false when it did nothing, so the key stays the writer's.
 */
export type ToolActionHandler = (editor: Editor | null) => boolean;

export const toolActionHandlers = create<{ handlers: Readonly<Record<string, ToolActionHandler>> }>()(() => ({ handlers: {} }));

export function registerToolAction(action: string, handler: ToolActionHandler): () => void {
  toolActionHandlers.setState((s) => ({ handlers: { ...s.handlers, [action]: handler } }));
  return () =>
    toolActionHandlers.setState((s) => {
      if (s.handlers[action] !== handler) return s;
      const { [action]: _gone, ...rest } = s.handlers;
      return { handlers: rest };
    });
}

/** Which selections a tool's selection-menu entry takes: the entry shows only for those. */
export const selectionOffers = create<{ offers: Readonly<Record<string, (text: string) => boolean>> }>()(() => ({ offers: {} }));

export function registerSelectionOffer(action: string, offers: (text: string) => boolean): () => void {
  selectionOffers.setState((s) => ({ offers: { ...s.offers, [action]: offers } }));
  return () =>
    selectionOffers.setState((s) => {
      if (s.offers[action] !== offers) return s;
      const { [action]: _gone, ...rest } = s.offers;
      return { offers: rest };
    });
}

/** Runs the registered handler of an action: undefined when none is registered. */
export function runToolAction(action: string, editor: Editor | null): boolean | undefined {
  const handler = toolActionHandlers.getState().handlers[action];
  return handler ? handler(editor) : undefined;
}
