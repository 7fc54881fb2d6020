// The assistant's slash commands. A built-in table keeps the skill menu working before
// (or without) the server's list; once the server answers, its list (built-in and the
// writer's own skills) replaces the table. Labels and descriptions of built-in skills
// are catalogue texts keyed by slug; their instructions live on the server.
import { useQuery } from "@tanstack/react-query";
import { apiClient } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { t } from "../../core/i18n/t.ts";
import { authStore } from "../../core/session/authStore.ts";
import { usePageIdle } from "../../billing/index.ts";
import type { RunMode } from "../runClient.ts";

export type SkillCategory = "tone" | "clarity" | "research" | "structure" | "grammar" | "translate" | "cite" | "check";

export interface SkillParam {
  key: string;
  label: string;
  type: "select" | "text";
  required: boolean;
  options?: Array<{ label: string; value: string }>;
  default?: string;
}

export interface SkillDefinition {
  id: string;
  slug: string;
  label: string;
  description: string;
  category: SkillCategory;
  mode: RunMode;
  requiresSelection: boolean;
  builtin: boolean;
  instruction: string;
  params?: SkillParam[];
  primaryTool?: string;
  forcePrimaryTool?: boolean;
}

type ParamKey = "targetLang" | "style" | "format" | "persona";

/** The parameters several built-in skills share; labels are looked up when the table is built. */
function sharedParam(key: ParamKey): SkillParam {
  const label = t(`cowriter.skill.param.${key}`);
  switch (key) {
    case "targetLang":
      return {
        key,
        label,
        type: "select",
        required: true,
        options: (["en", "ru", "uk", "zh"] as const).map((value) => ({ label: t(`cowriter.skill.lang.${value}`), value })),
      };
    case "style":
      return {
        key,
        label,
        type: "select",
        required: true,
        options: [
          { label: "APA", value: "apa" },
          { label: "MLA", value: "mla" },
          { label: "Chicago", value: "chicago" },
          { label: "Harvard", value: "harvard" },
        ],
      };
    case "format":
      return {
        key,
        label,
        type: "select",
        required: true,
        options: [
          { label: "LaTeX", value: "latex" },
          { label: "Markdown", value: "markdown" },
        ],
      };
    case "persona":
      return { key, label, type: "text", required: false };
  }
}

type Row = [slug: string, category: SkillCategory, mode: RunMode, requiresSelection: boolean, param: ParamKey | null, primaryTool?: string, forced?: boolean];

const BUILTIN_ROWS: readonly Row[] = [
  ["formalize", "tone", "edit", true, null],
  ["casual", "tone", "edit", true, null],
  ["simplify", "clarity", "edit", true, null],
  ["tighten", "clarity", "edit", true, null],
  ["paraphrase", "clarity", "edit", true, null],
  ["expand", "clarity", "edit", true, null],
  ["humanize", "clarity", "edit", true, null],
  ["synonyms", "clarity", "ask", true, null, "suggest_synonyms"],
  ["library", "research", "ask", false, null],
  ["research", "research", "ask", false, null, "web_search"],
  ["deep-research", "research", "ask", false, null, "deep_research", false],
  ["continue", "structure", "edit", false, null],
  ["draft-section", "structure", "edit", false, null],
  ["restructure", "structure", "edit", false, null],
  ["plan", "structure", "plan", false, null, "propose_plan"],
  ["outline", "structure", "plan", false, null, "propose_plan"],
  ["summarize", "structure", "ask", false, null],
  ["grammar", "grammar", "edit", false, null, "scan_grammar"],
  ["explain", "grammar", "ask", true, null, "explain_grammar_issue"],
  ["translate", "translate", "edit", true, "targetLang", "translate_text"],
  ["cite", "cite", "edit", false, "style"],
  ["cite-paragraph", "cite", "edit", true, "style", "cite_paragraph"],
  ["find-source", "cite", "ask", true, null, "find_citation"],
  ["bibliography", "cite", "edit", false, "style", "format_bibliography"],
  ["plagiarism", "check", "ask", false, null, "check_plagiarism"],
  ["detect-ai", "check", "ask", false, null, "detect_ai"],
  ["templates", "check", "ask", false, null, "list_templates"],
  ["refute", "check", "ask", false, null, "refutation_agent"],
  ["bias", "check", "ask", false, null, "bias_detector"],
  ["readability", "check", "ask", false, null, "readability_score_analyzer"],
  ["compliance", "check", "ask", false, null, "compliance_check"],
  ["ideas", "structure", "ask", false, null, "ideation_loop"],
  ["persona", "check", "ask", false, "persona", "audience_persona_simulation"],
  ["organize-notes", "structure", "ask", false, null, "thought_stream_analyzer"],
  ["drift", "check", "ask", false, null, "semantic_drift_monitor"],
  ["citation-gaps", "cite", "edit", false, null, "citation_gap_analysis"],
  ["cross-refs", "cite", "ask", false, null, "cross_reference_validator"],
  ["check-sources", "cite", "ask", false, null, "source_integrity_check"],
  ["latex", "structure", "edit", false, null, "export_to_latex"],
  ["figure", "structure", "edit", true, null],
  ["recall", "research", "ask", false, null, "recall_memory"],
  ["cite-source", "cite", "edit", false, null],
  ["related", "check", "ask", false, null, "get_neighbors"],
  ["connect", "check", "ask", false, null, "find_paths"],
  ["link", "check", "edit", false, null, "add_relation"],
  ["graph-suggest", "check", "edit", false, null, "knowledge_graph_updater"],
  ["changes", "check", "ask", false, null, "version_diff"],
  ["serialize", "structure", "edit", false, "format", "format_serialization"],
  ["fix-formatting", "structure", "edit", false, null, "formatting_enforcer"],
  ["ingest", "research", "edit", false, null, "ingest_context"],
  ["compile", "structure", "edit", false, null, "workspace_compilation"],
];

/** The built-in table in the interface language of the call. */
export function builtinSkills(): SkillDefinition[] {
  return BUILTIN_ROWS.map(([slug, category, mode, requiresSelection, param, primaryTool, forced]) => {
    const skill: SkillDefinition = {
      id: slug,
      slug,
      label: t(`cowriter.skill.${slug}.label`),
      description: t(`cowriter.skill.${slug}.description`),
      category,
      mode,
      requiresSelection,
      builtin: true,
      instruction: "",
    };
    if (param) skill.params = [sharedParam(param)];
    if (primaryTool) {
      skill.primaryTool = primaryTool;
      if (forced === false) skill.forcePrimaryTool = false;
    }
    return skill;
  });
}

export const BUILTIN_SKILL_COUNT = BUILTIN_ROWS.length;

/** Slug prefix or label substring, both in lower case; an empty filter lists all. */
export function filterSkills(skills: readonly SkillDefinition[], query: string): SkillDefinition[] {
  const q = query.trim().toLowerCase();
  if (q === "") return [...skills];
  return skills.filter((s) => s.slug.toLowerCase().startsWith(q) || s.label.toLowerCase().includes(q));
}

/** "/slug", followed by the labels of the chosen parameter values. */
export function skillDisplayText(skill: SkillDefinition, params: Record<string, string> = {}): string {
  const labels: string[] = [];
  for (const p of skill.params ?? []) {
    const value = params[p.key]?.trim();
    if (!value) continue;
    labels.push(p.options?.find((o) => o.value === value)?.label ?? value);
  }
  return ["/" + skill.slug, ...labels].join(" · ");
}

/** The first required select parameter that has no value yet. */
export function missingParam(skill: SkillDefinition, params: Record<string, string>): SkillParam | null {
  return skill.params?.find((p) => p.type === "select" && p.required && !params[p.key]?.trim()) ?? null;
}

function isSkill(value: unknown): value is SkillDefinition {
  const s = value as Partial<SkillDefinition> | null;
  return !!s && typeof s.slug === "string" && s.slug !== "" && typeof s.label === "string";
}

export async function fetchSkills(): Promise<SkillDefinition[]> {
  const res = await apiClient.get<unknown>(apiEndpoints.cowriter.skills);
  const body = res.data as { data?: unknown } | unknown[];
  const list = Array.isArray(body) ? body : (body as { data?: unknown }).data;
  if (!Array.isArray(list)) throw new Error("skills: unexpected answer");
  return list.filter(isSkill).map((s) => ({ ...s, id: s.id ?? s.slug, description: s.description ?? "" }));
}

export const SKILLS_STALE_MS = 5 * 60_000;

/** The skill list: the server's once the page has been idle and it answered, else the built-in table. */
export function useSkills(): SkillDefinition[] {
  const idle = usePageIdle();
  const userId = authStore((s) => s.user?.id ?? null);
  const query = useQuery({
    queryKey: ["cowriter", "skills", userId],
    queryFn: fetchSkills,
    enabled: idle && userId !== null,
    staleTime: SKILLS_STALE_MS,
    retry: false,
  });
  return query.data && query.data.length > 0 ? query.data : builtinSkills();
}
