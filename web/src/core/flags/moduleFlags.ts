// Module flags: one state per page or tool module, switched on the server per plan.
// Until the server answers, the client defaults below apply.

export type ModuleState = "on" | "off" | "under_construction";

export const PAGE_FLAG_DEFAULTS = {
  tags: "on",
  projects: "on",
  inbox: "on",
  graph: "on",
  notes: "on",
  inspector: "on",
  suggestions: "on",
  templates: "on",
  page_view: "on",
  documents: "on",
  knowledge_base: "on",
  api: "off",
  authorship: "on",
  cowriter: "on",
  comments: "on",
  search_surface: "off",
  vocabulary: "off",
  layout_popover: "off",
  deep_research: "off",
} as const satisfies Record<string, ModuleState>;

export type PageFlag = keyof typeof PAGE_FLAG_DEFAULTS;
export type PageFlags = Record<PageFlag, ModuleState>;

/** Tool flags by key; `review` is governed by the runtime switch `reviewEnabled`, never by the module answer. */
export type ToolFlags = Record<string, ModuleState>;

export type Plan = "free" | "spark" | "pro" | "max";

export function normalizePlan(plan: unknown): Plan {
  return plan === "spark" || plan === "pro" || plan === "max" ? plan : "free";
}

export function normalizeModuleState(value: unknown): ModuleState {
  if (value === "off" || value === false) return "off";
  if (value === "under_construction") return "under_construction";
  return "on";
}

function asRecord(answer: unknown): Record<string, unknown> {
  return answer !== null && typeof answer === "object" && !Array.isArray(answer) ? (answer as Record<string, unknown>) : {};
}

export function pageFlagsFrom(answer: unknown): PageFlags {
  const record = asRecord(answer);
  const flags = { ...PAGE_FLAG_DEFAULTS } as PageFlags;
  for (const key of Object.keys(PAGE_FLAG_DEFAULTS) as PageFlag[]) {
    if (Object.prototype.hasOwnProperty.call(record, key)) flags[key] = normalizeModuleState(record[key]);
  }
  return flags;
}

/** The states of the tool flags `keys` (the right-panel modules name theirs); a key the answer lacks is on. */
export function toolFlagsFrom(answer: unknown, keys: readonly string[]): ToolFlags {
  const record = asRecord(answer);
  const flags: ToolFlags = { review: "on" };
  for (const key of keys) {
    if (key === "review") continue;
    flags[key] = Object.prototype.hasOwnProperty.call(record, key) ? normalizeModuleState(record[key]) : "on";
  }
  return flags;
}
