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

export type YearRange = "all" | "last5" | "custom";
export const CITED_BY_CHOICES = [0, 5, 20, 50] as const;
export const YEAR_MIN = 1900;
export const YEAR_MAX = 2100;

export interface SourceFilters {
  academic: boolean;
  years: YearRange;
  /** The custom range as typed; read only when `years` is "custom". */
  yearFrom: number;
  yearTo: number;
  minCitations: number;
  peerReviewedOnly: boolean;
  includePreprints: boolean;
}

export function defaultSourceFilters(academic: boolean, now = new Date()): SourceFilters {
  return { academic, years: "all", yearFrom: 2018, yearTo: now.getFullYear(), minCitations: 0, peerReviewedOnly: false, includePreprints: false };
}

const clampYear = (y: number, fallback: number) => (Number.isFinite(y) ? Math.min(YEAR_MAX, Math.max(YEAR_MIN, Math.round(y))) : fallback);

/**
 * The `sourceSettings` a start sends. The year bounds and the citation floor go only when
 * chosen; a custom range typed backwards is read the way round the writer meant, and
 * bounds outside the fields' limits are brought inside them rather than sent as typed.
 */
export function sourceSettingsOf(f: SourceFilters, now = new Date()): Record<string, unknown> {
  const out: Record<string, unknown> = { academic: f.academic, citationMode: "auto" };
  if (f.academic) {
    const year = now.getFullYear();
    if (f.years === "last5") Object.assign(out, { yearFrom: year - 5, yearTo: year });
    if (f.years === "custom") {
      const a = clampYear(f.yearFrom, 2018);
      const b = clampYear(f.yearTo, year);
      Object.assign(out, { yearFrom: Math.min(a, b), yearTo: Math.max(a, b) });
    }
    if (f.minCitations > 0) out.minCitations = f.minCitations;
  }
  out.includePreprints = f.academic && f.includePreprints && !f.peerReviewedOnly;
  out.peerReviewedOnly = f.academic && f.peerReviewedOnly;
  return out;
}

/** Peer-reviewed only and preprints exclude each other: turning one on turns the other off. */
export function toggleSourceKind(f: SourceFilters, which: "peerReviewedOnly" | "includePreprints", on: boolean): SourceFilters {
  const other = which === "peerReviewedOnly" ? "includePreprints" : "peerReviewedOnly";
  return { ...f, [which]: on, ...(on ? { [other]: false } : {}) };
}

/** The badge beside the title: shown only when the plan sets a limit on drafts. */
export function quotaBadge(usage: { used: number; limit: number | null } | undefined): { used: number; limit: number } | null {
  if (!usage || usage.limit === null) return null;
  return { used: usage.used, limit: usage.limit };
}

export const PROGRESS_COMPACT_KEY = "kestro.draftProgress.compact";

export function readProgressCompact(): boolean {
  try {
    return localStorage.getItem(PROGRESS_COMPACT_KEY) === "1";
  } catch {
    return false;
  }
}

export function storeProgressCompact(compact: boolean): void {
  try {
    localStorage.setItem(PROGRESS_COMPACT_KEY, compact ? "1" : "0");
  } catch {
    // A browser without storage keeps the choice for this page only.
  }
}

export const TYPE_MS = 45;
export const HOLD_MS = 1800;
export const ERASE_MS = 22;
export const PAUSE_MS = 320;

/**
 * The example the prompt's placeholder shows `atMs` into its loop: each example typed,
 * held, erased and followed by a pause, then the next. Together with the time until the
 * text next changes, so the caller sets one timer per step rather than polling.
 */
export function typingFrame(examples: readonly string[], atMs: number): { text: string; nextInMs: number } {
  const cycle = (s: string) => s.length * TYPE_MS + HOLD_MS + s.length * ERASE_MS + PAUSE_MS;
  const total = examples.reduce((n, s) => n + cycle(s), 0);
  let t = total > 0 ? ((atMs % total) + total) % total : 0;
  for (const s of examples) {
    const typing = s.length * TYPE_MS;
    const erasing = s.length * ERASE_MS;
    if (t < typing) return { text: s.slice(0, Math.floor(t / TYPE_MS) + 1), nextInMs: TYPE_MS - (t % TYPE_MS) };
    t -= typing;
    if (t < HOLD_MS) return { text: s, nextInMs: HOLD_MS - t };
    t -= HOLD_MS;
    if (t < erasing) return { text: s.slice(0, s.length - Math.floor(t / ERASE_MS) - 1), nextInMs: ERASE_MS - (t % ERASE_MS) };
    t -= erasing;
    if (t < PAUSE_MS) return { text: "", nextInMs: PAUSE_MS - t };
    t -= PAUSE_MS;
  }
  return { text: examples[0] ?? "", nextInMs: HOLD_MS };
}
