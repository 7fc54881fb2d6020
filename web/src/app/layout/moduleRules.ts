// Which right-panel modules a surface allows, which one opens by default, and which
// one is finally shown once the module flags are taken into account.

export type ModuleId =
  | "cowriter"
  | "info"
  | "translate"
  | "paraphrase"
  | "grammar"
  | "citations"
  | "comments"
  | "plagiarism"
  | "templates"
  | "notes"
  | "tags"
  | "review"
  | "authorship"
  | "inspector"
  | "research"
  | "settings";

export type ModuleState = "on" | "off" | "under_construction";
export type SurfaceKind = "document" | "pdf" | "graph" | "search" | "certificates" | "cowriter" | string;

const ALLOWED: Record<string, readonly ModuleId[]> = {
  none: ["cowriter", "info", "translate", "paraphrase", "tags", "notes"],
  document: [
    "cowriter",
    "translate",
    "paraphrase",
    "grammar",
    "citations",
    "comments",
    "plagiarism",
    "templates",
    "notes",
    "tags",
    "review",
    "authorship",
    "inspector",
  ],
  pdf: ["cowriter", "info", "translate", "research", "notes", "tags"],
  search: ["cowriter", "info", "translate", "paraphrase"],
  graph: ["cowriter", "settings", "notes", "tags"],
  certificates: ["cowriter", "authorship", "notes", "tags"],
  cowriter: ["translate", "paraphrase", "research", "notes", "tags"],
  other: ["cowriter", "translate", "paraphrase", "notes", "tags"],
};

/** The surface kind that counts: under "/cowriter" the assistant page, whatever was declared. */
export function effectiveSurfaceKind(declared: SurfaceKind | null, pathname: string): SurfaceKind | null {
  if (pathname === "/cowriter" || pathname.startsWith("/cowriter/")) return "cowriter";
  return declared;
}

export function allowedModules(kind: SurfaceKind | null): readonly ModuleId[] {
  if (kind === null) return ALLOWED.none!;
  return ALLOWED[kind] ?? ALLOWED.other!;
}

export function defaultModule(kind: SurfaceKind | null, bilingualBrand: boolean): ModuleId {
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

/**
 * A module's state from the flags: the similarity module is off only when both its
 * flags are off and on when either is on; a module without a flag counts as on.
 */
export function moduleState(id: ModuleId, flags: Partial<Record<string, ModuleState>>): ModuleState {
  if (id === "plagiarism") {
    const a = flags.plagiarism ?? "on";
    const b = flags.aidetect ?? "off";
    if (a === "on" || b === "on") return "on";
    if (a === "off" && b === "off") return "off";
    return "under_construction";
  }
  return flags[id] ?? "on";
}

export interface ShownModule {
  id: ModuleId;
  /** Not "on": the panel shows the under-construction placeholder. */
  placeholder: boolean;
}

export function shownModule(
  activeId: string,
  kind: SurfaceKind | null,
  flags: Partial<Record<string, ModuleState>>,
  bilingualBrand: boolean,
): ShownModule {
  const allowed = allowedModules(kind);
  const fallback = defaultModule(kind, bilingualBrand);
  let id: ModuleId = (allowed as readonly string[]).includes(activeId) ? (activeId as ModuleId) : fallback;
  if (moduleState(id, flags) === "off") {
    id = moduleState(fallback, flags) === "off" && kind !== "cowriter" ? "cowriter" : fallback;
  }
  return { id, placeholder: moduleState(id, flags) !== "on" };
}

/** The rail's module buttons, in order; `null` marks the divider. */
export const RAIL_ORDER: readonly (ModuleId | null)[] = [
  "translate",
  "paraphrase",
  "grammar",
  "citations",
  "comments",
  "plagiarism",
  "templates",
  "research",
  "settings",
  "notes",
  "tags",
  null,
  "review",
  "authorship",
  "inspector",
  "info",
  "cowriter",
];

export function railModules(
  kind: SurfaceKind | null,
  flags: Partial<Record<string, ModuleState>>,
  reviewEnabled: boolean,
): (ModuleId | null)[] {
  const allowed = allowedModules(kind);
  return RAIL_ORDER.filter((id) => {
    if (id === null) return true;
    if (!allowed.includes(id) || moduleState(id, flags) === "off") return false;
    if (id === "comments" && flags.notes === "on") return false;
    if (id === "review" && !reviewEnabled) return false;
    return true;
  });
}

/** Module -> title key. */
export const MODULE_TITLE_KEYS: Record<ModuleId, string> = {
  cowriter: "module.cowriter",
  translate: "module.translate",
  paraphrase: "module.paraphrase",
  grammar: "module.grammar",
  plagiarism: "module.plagiarism",
  templates: "module.templates",
  notes: "module.notes",
  comments: "module.comments",
  research: "module.research",
  authorship: "module.authorship",
  settings: "module.settings",
  inspector: "module.inspector",
  tags: "module.tags",
  citations: "module.citations",
  review: "review.panel_title",
  info: "module.info",
};

/** Module -> the hotkey action shown in its rail tooltip. */
export const MODULE_HOTKEYS: Partial<Record<ModuleId, string>> = {
  translate: "openTranslator",
  paraphrase: "openParaphrase",
  grammar: "runGrammarCheck",
  plagiarism: "openAiCheck",
  citations: "openReferences",
  cowriter: "openCowriter",
  authorship: "openAuthorship",
};
