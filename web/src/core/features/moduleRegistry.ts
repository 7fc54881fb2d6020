// The right-panel modules of the signed-in layout, once the layout has loaded them,
// for the mechanisms below the app that act on a module by id (opening one switches
// its highlight layer on).
import type { ModuleDefinition } from "./defineModule.ts";

let registered: ReadonlyMap<string, ModuleDefinition> = new Map();

export function registerModules(modules: readonly ModuleDefinition[]): void {
  registered = new Map(modules.map((m) => [m.id, m]));
}

export function registeredModule(id: string): ModuleDefinition | undefined {
  return registered.get(id);
}

export function registeredModules(): readonly ModuleDefinition[] {
  return [...registered.values()];
}
