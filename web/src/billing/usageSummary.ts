// The usage popover's model, derived from the quota overview: which features show,
// the plan-capacity bar by category, the daily-limits bar and the note on unlimited
// features.
import type { ModuleState } from "../core/flags/moduleFlags.ts";
import { compactNumber, shortTimeLeft, type Phrase } from "./format.ts";
import { allowanceOf, parseDate, wordCredits, type FeatureUsage, type QuotaOverview } from "./quota.ts";

export type CategoryId = "ai" | "writing" | "integrity" | "storage";

export const CATEGORIES: readonly { id: CategoryId; weight: number; features: readonly string[] }[] = [
  { id: "ai", weight: 0.35, features: ["cowriter", "draft.generate", "review.peer", "research.ask", "research.web", "research.deep"] },
  { id: "writing", weight: 0.35, features: ["translate", "rewrite", "grammar", "synonyms", "autocomplete"] },
  {
    id: "integrity",
    weight: 0.15,
    features: ["plagiarism.preview", "plagiarism.scan", "plagiarism", "aidetect", "citation", "certificate"],
  },
  { id: "storage", weight: 0.15, features: ["documents", "research.ingest"] },
];

const LABELLED = new Set([
  "translate",
  "rewrite",
  "grammar",
  "cowriter",
  "plagiarism",
  "plagiarism.preview",
  "plagiarism.scan",
  "aidetect",
  "citation",
  "synonyms",
  "documents",
  "certificate",
  "research.ingest",
  "research.ask",
  "research.web",
  "research.deep",
  "draft.generate",
  "review.peer",
  "autocomplete",
  "autocomplete.suggestions",
]);
const UNITS = new Set(["words", "messages", "scans", "pages", "documents", "times", "queries", "lookups", "jobs_per_month", "certificates"]);

/** A feature's label: a catalogue key for the known ones, else the id as it is. */
export function featureLabel(id: string): Phrase | string {
  return LABELLED.has(id) ? { key: `quota.feature.${id}` } : id;
}

export function unitLabel(unit: string): Phrase | string {
  return UNITS.has(unit) ? { key: `quota.unit.${unit}` } : unit;
}

export function categoryOf(feature: string): CategoryId {
  return CATEGORIES.find((c) => c.features.includes(feature))?.id ?? "writing";
}

export type ToolStates = Partial<Record<string, ModuleState>>;

/** The tool flags that hide features from the meters. */
export const QUOTA_TOOL_FLAGS: readonly string[] = ["translate", "plagiarism", "aidetect", "research"];

/** A tool the flags name in any state but "on"; a tool they do not name counts as on. */
export function toolOff(tools: ToolStates, tool: string): boolean {
  return tools[tool] !== undefined && tools[tool] !== "on";
}

/** The features a writer sees, in the overview's order. */
export function visibleFeatures(overview: QuotaOverview, tools: ToolStates): [string, FeatureUsage][] {
  const off = (tool: string) => toolOff(tools, tool);
  return Object.entries(overview.features).filter(([id, usage]) => {
    if (id === "documents" && usage.limit !== null) return false;
    if (id === "aidetect" && off("aidetect")) return false;
    if ((id === "plagiarism.preview" || id === "plagiarism.scan") && off("plagiarism")) return false;
    if (id === "translate" && off("translate")) return false;
    return true;
  });
}

export interface CapacitySegment {
  id: CategoryId | "purchased";
  /** Width in percent of the whole bar. */
  percent: number;
  value: string;
  /** Extra lines for the AI segment's hover: draft generation and deep research. */
  detail: { label: Phrase | string; value: string }[];
}

export interface DailySegment {
  id: string;
  label: Phrase | string;
  value: string;
  tone: "destructive" | "warning" | "primary";
}

export interface UsageSummary {
  allUnlimited: boolean;
  unlimitedLabels: (Phrase | string)[];
  capacity: CapacitySegment[];
  daily: { segments: DailySegment[]; resetsIn: string | null } | null;
  meteringSuspended: boolean;
}

function sumOf(features: [string, FeatureUsage][]): { used: number; allowance: number } {
  let used = 0;
  let allowance = 0;
  for (const [, usage] of features) {
    const a = Math.max(0, allowanceOf(usage) ?? 0);
    used += Math.min(Math.max(usage.used, 0), a);
    allowance += a;
  }
  return { used, allowance };
}

export function usageSummary(overview: QuotaOverview, tools: ToolStates, now: number): UsageSummary {
  const visible = visibleFeatures(overview, tools);
  const limited = visible.filter(([, u]) => u.limit !== null);
  const credits = wordCredits(overview, now);
  const purchasedShare = credits.total > 0 ? 0.2 : 0;

  const capacity: CapacitySegment[] = [];
  for (const category of CATEGORIES) {
    const members = limited.filter(([id]) => categoryOf(id) === category.id);
    if (members.length === 0) continue;
    const { used, allowance } = sumOf(members);
    const fill = allowance > 0 ? Math.min(100, (100 * used) / allowance) : 0;
    const detail =
      category.id === "ai"
        ? members
            .filter(([id]) => id === "draft.generate" || id === "research.deep")
            .map(([id, u]) => ({ label: featureLabel(id), value: `${u.used}/${u.limit}` }))
        : [];
    capacity.push({
      id: category.id,
      percent: fill * category.weight * (1 - purchasedShare),
      value: `${compactNumber(used)}/${compactNumber(allowance)}`,
      detail,
    });
  }
  if (credits.total > 0) {
    capacity.push({
      id: "purchased",
      percent: Math.min(100, (100 * credits.spent) / credits.total) * 0.2,
      value: `${compactNumber(credits.spent)}/${compactNumber(credits.total)}`,
      detail: [],
    });
  }

  const dailyFeatures = limited.filter(([, u]) => u.period === "day" && (u.limit ?? 0) > 0);
  const firstReset = dailyFeatures.map(([, u]) => parseDate(u.resetAt)).find((d) => d !== null) ?? null;
  const daily =
    dailyFeatures.length === 0
      ? null
      : {
          resetsIn: firstReset ? shortTimeLeft(firstReset, now) : null,
          segments: dailyFeatures.map(([id, u]): DailySegment => {
            const share = u.used / (u.limit as number);
            return {
              id,
              label: featureLabel(id),
              value: `${u.used}/${u.limit}`,
              tone: share >= 0.9 ? "destructive" : share >= 0.75 ? "warning" : "primary",
            };
          }),
        };

  return {
    allUnlimited: limited.length === 0,
    unlimitedLabels: limited.length === 0 ? [] : visible.filter(([, u]) => u.limit === null).map(([id]) => featureLabel(id)),
    capacity: limited.length === 0 ? [] : capacity,
    daily,
    meteringSuspended: overview.meteringSuspended,
  };
}

export interface CategoryCard {
  id: CategoryId;
  rows: { id: string; usage: FeatureUsage; ratio: number }[];
}

/**
 * The usage section's cards: one per category with its limited features, the fullest
 * first; features with no allowance (limit 0) go last.
 */
export function categoryCards(overview: QuotaOverview, tools: ToolStates): CategoryCard[] {
  const limited = visibleFeatures(overview, tools).filter(([, u]) => u.limit !== null);
  return CATEGORIES.flatMap((category) => {
    const rows = limited
      .filter(([id]) => categoryOf(id) === category.id)
      .map(([id, usage]) => ({ id, usage, ratio: usage.limit ? usage.used / usage.limit : -1 }))
      .sort((a, b) => b.ratio - a.ratio);
    return rows.length > 0 ? [{ id: category.id, rows }] : [];
  });
}
