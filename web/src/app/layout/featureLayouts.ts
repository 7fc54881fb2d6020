// The areas' parts of the signed-in layout, gathered from their features in the
// order of the features list: one list of right-panel modules, the components mounted
// once, and the fillings of each slot.
import type { ComponentType } from "react";
import type { FeatureDefinition, SlotName } from "../../core/features/defineFeature.ts";
import type { ModuleDefinition } from "../../core/features/defineModule.ts";
import { registerModules } from "../../core/features/moduleRegistry.ts";
import { features } from "../features.ts";

export interface LayoutParts {
  modules: readonly ModuleDefinition[];
  mounts: readonly ComponentType[];
  slots: Readonly<Record<SlotName, readonly ComponentType[]>>;
}

export async function gatherLayoutParts(list: readonly FeatureDefinition[]): Promise<LayoutParts> {
  const layouts = await Promise.all(list.map((feature) => (feature.layout ? feature.layout() : null)));
  const parts = { modules: [] as ModuleDefinition[], mounts: [] as ComponentType[], slots: { sidebarFooter: [], navRail: [], topBar: [], banner: [], topBarMiddle: [], workspace: [] } as Record<SlotName, ComponentType[]> };
  const seen = new Set<string>();
  for (const loaded of layouts) {
    const layout = loaded?.default;
    if (!layout) continue;
    for (const module of layout.modules ?? []) {
      if (seen.has(module.id)) throw new Error(`Two right-panel modules are named "${module.id}"`);
      seen.add(module.id);
      parts.modules.push(module);
    }
    parts.mounts.push(...(layout.mounts ?? []));
    for (const [slot, fillings] of Object.entries(layout.slots ?? {}) as [SlotName, readonly ComponentType[]][]) {
      parts.slots[slot].push(...fillings);
    }
  }
  return parts;
}

let loading: Promise<LayoutParts> | null = null;

/**
 * The parts of every feature, loaded once; a failed load is tried again next time.
 * The layout's lazy loader waits for this beside its own code, so a chunk that fails
 * here gets the same stale-build recovery as the layout's.
 */
export function loadFeatureLayouts(): Promise<LayoutParts> {
  loading ??= gatherLayoutParts(features).then(
    (parts) => {
      registerModules(parts.modules);
      return parts;
    },
  ).catch((error: unknown) => {
    loading = null;
    throw error;
  });
  return loading;
}
