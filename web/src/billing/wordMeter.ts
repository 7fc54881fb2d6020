// The header word meter's model: one lane per word-metered writing tool, the lane
// nearest its allowance on the button, and the popover's list of plan items.
import { compactNumber, type Phrase } from "./format.ts";
import { allowanceOf, type QuotaOverview } from "./quota.ts";
import { CATEGORIES, featureLabel, toolOff, visibleFeatures, type ToolStates } from "./usageSummary.ts";

export const LANES = ["translate", "rewrite", "grammar"] as const;
export type Lane = (typeof LANES)[number];

export interface MeterLane {
  id: Lane;
  used: number;
  allowance: number;
  ratio: number;
}

export type MeterTone = "destructive" | "warning" | "neutral";

export interface MeterItem {
  id: string;
  label: Phrase | string;
  locked: boolean;
  value: string;
  /** Share used, 0 to 1 (1 for a locked item). */
  ratio: number;
  daily: boolean;
}

export interface WordMeterModel {
  lanes: MeterLane[];
  top: MeterLane;
  tone: MeterTone;
  exhausted: boolean;
  balance: number;
  /** "2.6k/3k" of the top lane. */
  value: string;
  items: MeterItem[];
  hasMonthly: boolean;
  hasDaily: boolean;
}

export function wordMeter(overview: QuotaOverview | null | undefined, tools: ToolStates): WordMeterModel | null {
  if (!overview || overview.meteringSuspended) return null;
  const translateOff = toolOff(tools, "translate");
  const lanes: MeterLane[] = [];
  for (const id of LANES) {
    if (id === "translate" && translateOff) continue;
    const usage = overview.features[id];
    const allowance = usage && usage.limit !== null ? (allowanceOf(usage) ?? 0) : 0;
    if (!usage || allowance <= 0) continue;
    const used = Math.min(Math.max(usage.used, 0), allowance);
    lanes.push({ id, used, allowance, ratio: used / allowance });
  }
  if (lanes.length === 0) return null;
  const top = lanes.reduce((best, lane) => (lane.ratio > best.ratio ? lane : best));
  const balance = overview.wordCreditBalance;
  const exhausted = top.ratio >= 1;
  const tone: MeterTone = exhausted && balance <= 0 ? "destructive" : 1 - top.ratio < 0.25 ? "warning" : "neutral";

  const items: MeterItem[] = lanes.map((lane) => ({
    id: `words:${lane.id}`,
    label: featureLabel(lane.id),
    locked: false,
    value: `${compactNumber(lane.used)}/${compactNumber(lane.allowance)}`,
    ratio: lane.ratio,
    daily: overview.features[lane.id]?.period === "day",
  }));
  const listed = new Set<string>(LANES);
  const addItem = (id: string) => {
    const usage = overview.features[id];
    if (!usage || usage.limit === null || listed.has(id)) return;
    listed.add(id);
    const allowance = Math.max(allowanceOf(usage) ?? 0, 0);
    const used = Math.min(Math.max(usage.used, 0), allowance);
    items.push({
      id: id === "research.deep" ? "research" : id,
      label: featureLabel(id),
      locked: allowance <= 0,
      value: `${compactNumber(used)}/${compactNumber(allowance)}`,
      ratio: allowance > 0 ? used / allowance : 1,
      daily: usage.period === "day",
    });
  };
  addItem("cowriter");
  addItem("research.deep");
  const visible = new Set(visibleFeatures(overview, tools).map(([id]) => id));
  for (const id of CATEGORIES.flatMap((c) => c.features)) if (visible.has(id)) addItem(id);

  const limited = Object.values(overview.features).filter((u) => u.limit !== null && u.limit > 0);
  return {
    lanes,
    top,
    tone,
    exhausted,
    balance,
    value: `${compactNumber(top.used)}/${compactNumber(top.allowance)}`,
    items,
    hasMonthly: limited.some((u) => u.period === "month"),
    hasDaily: limited.some((u) => u.period === "day"),
  };
}
