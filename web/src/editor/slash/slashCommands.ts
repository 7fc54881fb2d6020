// The slash menu's commands: the built-in catalogue, template commands, and the rules
// that rank them against what the writer typed after "/".
import type { Editor } from "@tiptap/core";

export type SlashGroup = "blocks" | "modules" | "templates";

export interface SlashRunContext {
  query: string;
  trigger: { from: number; to: number };
}

export interface SlashCommand {
  key: string;
  /** Catalogue keys, or for template commands the template's own texts. */
  label: string;
  hint: string;
  /** Template names and categories are shown as the server gives them. */
  literal?: boolean;
  group: SlashGroup;
  keywords?: string[];
  available?: (editor: Editor) => boolean;
  /** Values for the hint's placeholders (a shortcut as the writer set it). */
  hintParams?: () => Record<string, string>;
  /** Why the command cannot run yet (shown greyed with this text); null when it can. */
  unavailableReason?: () => string | null;
  run: (editor: Editor, context: SlashRunContext) => void;
}

export type SlashScope = "suggested" | "editor" | "tools" | "templates";
export const SLASH_SCOPES: readonly SlashScope[] = ["suggested", "editor", "tools", "templates"];
const SCOPE_GROUPS: Record<SlashScope, readonly SlashGroup[]> = {
  suggested: ["blocks", "modules"],
  editor: ["blocks"],
  tools: ["modules"],
  templates: ["templates"],
};
const GROUP_ORDER: readonly string[] = ["blocks", "modules", "templates"];

export const MAX_SLASH_QUERY = 60;

const words = (text: string) => text.toLowerCase().split(/[\s/_-]+/).filter(Boolean);

/** 4: key starts with the query; 3: label does; 2: a word of the label; 1: a word of a keyword; 0: no match. */
export function slashScore(command: Pick<SlashCommand, "key" | "keywords">, label: string, query: string): number {
  if (command.key.toLowerCase().startsWith(query)) return 4;
  const l = label.toLowerCase();
  if (l.startsWith(query)) return 3;
  if (words(l).some((w) => w.startsWith(query))) return 2;
  if ((command.keywords ?? []).some((k) => words(k).some((w) => w.startsWith(query)))) return 1;
  return 0;
}

export interface SlashSection {
  group: string;
  commands: SlashCommand[];
}

/**
 * What the menu lists: with a query, one flat list ranked by score (ties keep catalogue
 * order); without one, the scope's groups in group order.
 */
export function slashSections(
  commands: readonly SlashCommand[],
  query: string,
  scope: SlashScope,
  labelOf: (c: SlashCommand) => string,
  isAvailable: (c: SlashCommand) => boolean,
): SlashSection[] {
  const q = query.trim().toLowerCase();
  const usable = commands.filter(isAvailable);
  if (q !== "") {
    const ranked = usable
      .map((c, i) => ({ c, i, score: slashScore(c, labelOf(c), q) }))
      .filter((r) => r.score > 0)
      .sort((a, b) => b.score - a.score || a.i - b.i)
      .map((r) => r.c);
    return ranked.length > 0 ? [{ group: "results", commands: ranked }] : [];
  }
  const groups = SCOPE_GROUPS[scope];
  const byGroup = new Map<string, SlashCommand[]>();
  for (const c of usable) {
    if (!groups.includes(c.group)) continue;
    byGroup.set(c.group, [...(byGroup.get(c.group) ?? []), c]);
  }
  return [...byGroup.entries()]
    .sort(([a], [b]) => (GROUP_ORDER.indexOf(a) + 1 || 99) - (GROUP_ORDER.indexOf(b) + 1 || 99))
    .map(([group, list]) => ({ group, commands: list }));
}

export interface TemplateSummary {
  id: string;
  name: string;
  category?: string | null;
  subcategory?: string | null;
}

/** A template's search words: lower case, only a-z, digits, spaces and hyphens, 2+ characters. */
export function templateKeywords(t: TemplateSummary): string[] {
  const nameWords = t.name
    .toLowerCase()
    .replace(/[^a-z0-9 -]/g, " ")
    .split(/\s+/)
    .filter((w) => w.length >= 2);
  return ["template", "tmpl", ...(t.category ? [t.category] : []), ...(t.subcategory ? [t.subcategory] : []), ...nameWords];
}
