// A right-panel tool describes itself once, in its own folder: its id, title, icon,
// panel, the highlight layer it draws, its hotkey, the surfaces that offer it, its
// place on the rail and the module flag that switches it. The signed-in layout reads
// nothing else to show it.
import type { ComponentType } from "react";

export type ModuleState = "on" | "off" | "under_construction";

/** What the main area shows; "none" is no surface, "other" any surface no module names. */
export type SurfaceKind = "none" | "document" | "pdf" | "search" | "graph" | "certificates" | "cowriter" | "other";

/** The editor's highlight layers a tool can draw in. */
export type HighlightLayer = "translate" | "grammar" | "style" | "scan" | "citation";

/** What a module's rail rule may look at: the tool flags and the runtime switches. */
export interface ModuleContext {
  flags: Partial<Record<string, ModuleState>>;
  reviewEnabled: boolean;
}

export interface ModuleIconProps {
  size?: number;
  "aria-hidden"?: boolean | "true" | "false";
}

export interface ModuleDefinition {
  /** The quoted module id: stored as the active module, named in flags and tours. */
  id: string;
  titleKey: string;
  icon: ComponentType<ModuleIconProps>;
  /** The panel's code, loaded when the panel first shows; without one the panel says it is not built yet. */
  panel?: () => Promise<ComponentType>;
  /** Opening the module switches this layer of the editor's highlights on. */
  highlightLayer?: HighlightLayer;
  /** The hotkey action that opens the module, with its default keys; shown in the rail's tooltip. */
  hotkey?: { action: string; keys: string };
  /** The surfaces that offer the module. */
  surfaces: readonly SurfaceKind[];
  /** The rail's two groups (writing tools, then the document's own) and the order inside a group. */
  rail: { group: "tools" | "document"; order: number };
  /** The tool flag that switches it (its id when omitted); `null` for a module no flag governs. */
  flag?: string | null;
  /** Its state from the tool flags, where one flag is not enough. */
  state?: (flags: Partial<Record<string, ModuleState>>) => ModuleState;
  /** Whether the rail offers it, beyond its surfaces and flag. */
  onRail?: (context: ModuleContext) => boolean;
  /** Another module whose panel carries this one (as a tab) while the flags say so; opening it opens that panel. */
  shownIn?: (flags: Partial<Record<string, ModuleState>>) => string | null;
}

export function defineModule<const M extends ModuleDefinition>(module: M): M {
  return module;
}

/** A module's state from the flags; a module without a flag counts as on. */
export function moduleState(module: ModuleDefinition, flags: Partial<Record<string, ModuleState>>): ModuleState {
  if (module.state) return module.state(flags);
  const flag = module.flag === undefined ? module.id : module.flag;
  return flag === null ? "on" : (flags[flag] ?? "on");
}
