// What the wizard shows of a run: which view, the steps with their states, the share
// done and the time left. Pure, so the numbers can be checked without a server.
import type { DraftRun, OutlineSection } from "./draftsApi.ts";

export const ACTIVE_STATUSES = ["pending", "confirmed", "running"];
export const POLLED_STATUSES = [...ACTIVE_STATUSES, "outline_ready"];
export const MAX_OUTLINE_SECTIONS = 20;

export type StepState = "done" | "failed" | "active" | "todo";
export interface ProgressStep {
  key: string;
  label: { key: string; params?: Record<string, string | number> } | { text: string };
  state: StepState;
}

export function isActive(run: DraftRun | null | undefined): boolean {
  return !!run && ACTIVE_STATUSES.includes(run.status);
}

export function isPolled(run: DraftRun | null | undefined): boolean {
  return !!run && POLLED_STATUSES.includes(run.status);
}

export function progressSteps(run: DraftRun): ProgressStep[] {
  const hasOutline = run.outline.length > 0;
  const hasSources = run.sources.length > 0;
  const steps: ProgressStep[] = [
    { key: "__plan", label: { key: "draft.progress.step_plan" }, state: hasOutline ? "done" : "active" },
    {
      key: "__sources",
      label: hasSources ? { key: "draft.progress.step_sources_n", params: { count: run.sources.length } } : { key: "draft.progress.step_sources" },
      state: hasSources ? "done" : hasOutline ? "active" : "todo",
    },
  ];
  let earlierFinished = true;
  run.outline.forEach((s, i) => {
    const p = run.progress[s.key];
    const state: StepState = p === "done" ? "done" : p === "failed" ? "failed" : earlierFinished && hasSources ? "active" : "todo";
    if (state !== "done" && state !== "failed") earlierFinished = false;
    steps.push({ key: s.key, label: s.title.trim() ? { text: s.title } : { key: "draft.outline.section_n", params: { n: i + 1 } }, state });
  });
  return steps;
}

/** Done over all steps, rounded, never under 6 so the bar always shows it started. */
export function progressPercent(steps: readonly ProgressStep[]): number {
  if (steps.length === 0) return 6;
  const done = steps.filter((s) => s.state === "done" || s.state === "failed").length;
  return Math.max(6, Math.round((done / steps.length) * 100));
}

/**
 * Seconds left over the section steps: with some done, each takes what the done ones
 * took after a 45 s start (at least 10 s); before the first, 35 s each plus what is left
 * of the start.
 */
export function remainingSeconds(run: DraftRun, elapsedSeconds: number): number | null {
  const sections = run.outline;
  const finished = sections.filter((s) => run.progress[s.key] === "done" || run.progress[s.key] === "failed").length;
  const remaining = sections.length - finished;
  if (remaining <= 0) return null;
  const per = finished > 0 ? Math.max(10, (elapsedSeconds - 45) / finished) : 35;
  const lead = finished === 0 ? Math.max(0, 45 - elapsedSeconds) : 0;
  return Math.round(lead + remaining * per);
}

export function etaLabel(seconds: number | null): { key: string; params?: Record<string, number> } | null {
  if (seconds === null) return null;
  if (seconds < 60) return { key: "draft.progress.eta_under_minute" };
  return { key: "draft.progress.eta_minutes", params: { count: Math.ceil(seconds / 60) } };
}

export function elapsedLabel(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

/** A new section's key: unique among the keys the outline already has. */
export function newSectionKey(outline: readonly OutlineSection[]): string {
  const sum = outline.reduce((n, s) => n + s.key.length, 0);
  let key = `usr_${outline.length + 1}_${sum}`;
  while (outline.some((s) => s.key === key)) key += "_";
  return key;
}

export function moveSection(outline: readonly OutlineSection[], index: number, by: -1 | 1): OutlineSection[] {
  const to = index + by;
  if (to < 0 || to >= outline.length) return [...outline];
  const next = [...outline];
  [next[index], next[to]] = [next[to]!, next[index]!];
  return next;
}
