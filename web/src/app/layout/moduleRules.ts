// Which right-panel modules a surface offers, which one opens by default, and which
// one is finally shown once the module flags are taken into account. The modules
// describe themselves (core/features/defineModule.ts); these rules only read them.
import { moduleState, type ModuleContext, type ModuleDefinition, type ModuleState, type SurfaceKind } from "../../core/features/defineModule.ts";

export type { ModuleState };

type Flags = Partial<Record<string, ModuleState>>;

/** The surfaces modules name; any other declared surface counts as "other". */
const NAMED_SURFACES: ReadonlySet<string> = new Set<SurfaceKind>(["document", "pdf", "search", "graph", "certificates", "cowriter"]);

/** The surface kind that counts: under "/cowriter" the assistant page, whatever was declared. */
export function effectiveSurfaceKind(declared: string | null, pathname: string): string | null {
  if (pathname === "/cowriter" || pathname.startsWith("/cowriter/")) return "cowriter";
  return declared;
}

function surfaceOf(kind: string | null): SurfaceKind {
  if (kind === null) return "none";
  return NAMED_SURFACES.has(kind) ? (kind as SurfaceKind) : "other";
}

export function allowedModules(modules: readonly ModuleDefinition[], kind: string | null): ModuleDefinition[] {
  const surface = surfaceOf(kind);
  return modules.filter((m) => m.surfaces.includes(surface));
}

/** The module a surface opens with when the active one is not offered there. */
export function defaultModuleId(kind: string | null, bilingualBrand: boolean): string {
  switch (kind) {
    case "cowriter":
      return bilingualBrand ? "translate" : "paraphrase";
    case "pdf":
      return "notes";
    case "graph":
      return "settings";
    case "certificates":
      return "authorship";
    default:
      return "cowriter";
  }
}

function stateOf(modules: readonly ModuleDefinition[], id: string, flags: Flags): ModuleState {
  const module = modules.find((m) => m.id === id);
  return module ? moduleState(module, flags) : (flags[id] ?? "on");
}

export interface ShownModule {
  id: string;
  /** Not "on": the panel shows the under-construction placeholder. */
  placeholder: boolean;
}

export function shownModule(
  modules: readonly ModuleDefinition[],
  activeId: string,
  kind: string | null,
  flags: Flags,
  bilingualBrand: boolean,
): ShownModule {
  const allowed = allowedModules(modules, kind);
  const fallback = defaultModuleId(kind, bilingualBrand);
  let id = allowed.some((m) => m.id === activeId) ? activeId : fallback;
  if (stateOf(modules, id, flags) === "off") {
    id = stateOf(modules, fallback, flags) === "off" && kind !== "cowriter" ? "cowriter" : fallback;
  }
  // A module carried by another's panel shows there, with that panel's rail button lit.
  const host = modules.find((m) => m.id === id)?.shownIn?.(flags);
  if (host && allowed.some((m) => m.id === host) && stateOf(modules, host, flags) !== "off") id = host;
  return { id, placeholder: stateOf(modules, id, flags) !== "on" };
}

/** The rail's module buttons: the writing tools, `null` for the divider, then the document's own. */
export function railModules(modules: readonly ModuleDefinition[], kind: string | null, context: ModuleContext): (ModuleDefinition | null)[] {
  const offered = allowedModules(modules, kind)
    .filter((m) => moduleState(m, context.flags) !== "off" && (m.onRail?.(context) ?? true))
    .sort((a, b) => a.rail.order - b.rail.order);
  return [...offered.filter((m) => m.rail.group === "tools"), null, ...offered.filter((m) => m.rail.group === "document")];
}

/** The flag keys the modules read from the module answer. */
export function toolFlagKeys(modules: readonly ModuleDefinition[]): string[] {
  return modules.flatMap((m) => {
    const flag = m.flag === undefined ? m.id : m.flag;
    return flag === null ? [] : [flag];
  });
}
