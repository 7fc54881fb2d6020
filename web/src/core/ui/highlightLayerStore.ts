// Which of the editor's highlight layers show. Opening a right-panel tool switches
// its own layer on (uiStore.setRightPanel).
import type { HighlightLayer } from "../features/defineModule.ts";
import { createPreferenceStore, pref } from "../preferences/preferences.ts";

export type HighlightLayers = Record<HighlightLayer, boolean>;

export const highlightLayerStore = createPreferenceStore({
  highlightLayers: pref.switches<HighlightLayer>({ translate: true, grammar: true, style: true, scan: true, citation: true }),
});

export function setHighlightLayer(layer: HighlightLayer, on: boolean): void {
  const layers = highlightLayerStore.getState().highlightLayers;
  if (layers[layer] !== on) highlightLayerStore.getState().set("highlightLayers", { ...layers, [layer]: on });
}
