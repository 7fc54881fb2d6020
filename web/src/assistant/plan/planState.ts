// What a plan card knows: the plan the assistant proposed (or one saved with an earlier
// message) and, per step, whether the writer approved it, how its execution went and
// what it was renamed to. Everything here is pure: the stream events, the writer's
// clicks and the request outcomes are actions folded into the state, and the header
// and main button are read from it.

export type StepStatus = "pending" | "running" | "prepared" | "done" | "failed" | "skipped";

export interface PlanStepDef {
  id: string;
  title: string;
  details?: string;
  estimate?: string;
}

export interface SavedStep {
  status: string;
  title?: string;
  documentId?: string;
  hasChanges?: boolean;
}

export interface SavedExecution {
  approvedStepIds: string[];
  paused: boolean;
  steps: Record<string, SavedStep>;
  instructions: Record<string, { title: string }>;
}

export interface PlanData {
  steps: PlanStepDef[];
  summary?: string;
  execution?: SavedExecution;
}

export interface StepState {
  approved: boolean;
  status: StepStatus;
  titleOverride?: string;
  documentId?: string;
  hasChanges?: boolean;
}

export interface PlanState {
  steps: Record<string, StepState>;
  isExecuting: boolean;
  isPaused: boolean;
  isPausePending: boolean;
  pauseFailed: boolean;
  resumeFailed: boolean;
  executionFailed: boolean;
  runningStepId: string | null;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);

/** A plan from a "plan" event or a saved message; anything without usable steps is none. */
export function parsePlan(raw: unknown): PlanData | null {
  if (!isRecord(raw) || !Array.isArray(raw.steps)) return null;
  const steps: PlanStepDef[] = [];
  for (const s of raw.steps) {
    if (!isRecord(s) || typeof s.id !== "string" || typeof s.title !== "string") continue;
    steps.push({
      id: s.id,
      title: s.title,
      ...(str(s.details) ? { details: str(s.details)! } : {}),
      ...(str(s.estimate) ? { estimate: str(s.estimate)! } : {}),
    });
  }
  if (steps.length === 0) return null;
  const plan: PlanData = { steps };
  if (str(raw.summary)) plan.summary = str(raw.summary)!;
  const ex = raw.execution;
  if (isRecord(ex)) {
    const savedSteps: Record<string, SavedStep> = {};
    if (isRecord(ex.steps)) {
      for (const [id, v] of Object.entries(ex.steps)) {
        if (!isRecord(v)) continue;
        savedSteps[id] = {
          status: str(v.status) ?? "",
          ...(str(v.title) ? { title: str(v.title)! } : {}),
          ...(str(v.documentId) ? { documentId: str(v.documentId)! } : {}),
          ...(typeof v.hasChanges === "boolean" ? { hasChanges: v.hasChanges } : {}),
        };
      }
    }
    const instructions: Record<string, { title: string }> = {};
    if (isRecord(ex.instructions)) {
      for (const [id, v] of Object.entries(ex.instructions)) if (isRecord(v) && typeof v.title === "string") instructions[id] = { title: v.title };
    }
    plan.execution = {
      approvedStepIds: Array.isArray(ex.approvedStepIds) ? ex.approvedStepIds.filter((x): x is string => typeof x === "string") : [],
      paused: ex.paused === true,
      steps: savedSteps,
      instructions,
    };
  }
  return plan;
}

const IDLE_FLAGS = {
  isExecuting: false,
  isPausePending: false,
  pauseFailed: false,
  resumeFailed: false,
  executionFailed: false,
  runningStepId: null,
} as const;

export function initialPlanState(plan: PlanData): PlanState {
  const ex = plan.execution;
  const steps: Record<string, StepState> = {};
  for (const def of plan.steps) {
    const saved = ex?.steps[def.id];
    const generated = saved?.status === "generated";
    const status: StepStatus = saved ? (generated ? "prepared" : "failed") : "pending";
    const approved = generated ? true : ex ? ex.approvedStepIds.includes(def.id) : true;
    const shown = generated ? (saved?.title ?? def.title) : (ex?.instructions[def.id]?.title ?? saved?.title ?? def.title);
    steps[def.id] = {
      approved,
      status,
      ...(shown !== def.title && shown.trim() !== "" ? { titleOverride: shown } : {}),
      ...(saved?.documentId ? { documentId: saved.documentId } : {}),
      ...(saved?.hasChanges !== undefined ? { hasChanges: saved.hasChanges } : {}),
    };
  }
  return { steps, ...IDLE_FLAGS, isPaused: ex?.paused ?? false };
}

export type PlanEvent = Record<string, unknown> & { type?: unknown };

export type PlanAction =
  | { type: "toggle"; stepId: string }
  | { type: "rename"; stepId: string; title: string }
  | { type: "execute_start" }
  | { type: "execute_end" }
  | { type: "pause_start" }
  | { type: "pause_failed" }
  | { type: "pause_end" }
  | { type: "resume_failed" }
  | { type: "resume_start" }
  | { type: "clear_flags" }
  | { type: "event"; event: PlanEvent };

function withStep(state: PlanState, id: unknown, change: (s: StepState) => StepState): PlanState {
  if (typeof id !== "string" || !state.steps[id]) return state;
  return { ...state, steps: { ...state.steps, [id]: change(state.steps[id]!) } };
}

/** Whether a batch carries anything to put into the document. */
export function batchHasChanges(batch: unknown): boolean {
  if (!isRecord(batch)) return false;
  const n = (v: unknown) => (Array.isArray(v) ? v.length : 0);
  return n(batch.edits) > 0 || n(batch.searchReplaceBlocks) > 0;
}

function applyEvent(plan: PlanData, state: PlanState, e: PlanEvent): PlanState {
  switch (e.type) {
    case "plan_step_prepared":
      return withStep(state, e.stepId, (s) => ({
        ...s,
        status: "prepared",
        ...(typeof e.hasChanges === "boolean" ? { hasChanges: e.hasChanges } : {}),
        ...(typeof e.documentId === "string" ? { documentId: e.documentId } : {}),
      }));
    case "plan_step_start":
      if (typeof e.stepId !== "string" || !state.steps[e.stepId]) return state;
      return { ...withStep(state, e.stepId, (s) => ({ ...s, status: "running" })), runningStepId: e.stepId };
    case "plan_step_done": {
      const batch = isRecord(e.batch) ? e.batch : null;
      const documentId = str(batch?.documentId) ?? str(e.documentId);
      const next = withStep(state, e.stepId, (s) => ({ ...s, status: "done", hasChanges: batchHasChanges(batch), ...(documentId ? { documentId } : {}) }));
      return { ...next, runningStepId: null };
    }
    case "plan_step_failed":
      return { ...withStep(state, e.stepId, (s) => ({ ...s, status: "failed" })), runningStepId: null };
    case "plan_step_skipped":
      return withStep(state, e.stepId, (s) => (s.status === "done" || s.status === "prepared" ? s : { ...s, status: "skipped" }));
    case "plan_paused":
      return { ...state, isPaused: true, isExecuting: false, isPausePending: false, runningStepId: null };
    case "plan_done":
      return { ...state, ...IDLE_FLAGS, isPaused: false };
    case "error": {
      const running = state.runningStepId;
      const next = running ? withStep(state, running, (s) => ({ ...s, status: "failed" })) : state;
      return { ...next, executionFailed: true, runningStepId: null };
    }
    default:
      void plan;
      return state;
  }
}

export function reducePlan(plan: PlanData, state: PlanState, action: PlanAction): PlanState {
  switch (action.type) {
    case "toggle":
      if (state.isExecuting) return state;
      return withStep(state, action.stepId, (s) => ({ ...s, approved: !s.approved }));
    case "rename": {
      const def = plan.steps.find((s) => s.id === action.stepId);
      if (!def || state.isExecuting) return state;
      const title = action.title.trim();
      return withStep(state, action.stepId, (s) => {
        const { titleOverride: _old, ...rest } = s;
        return title === "" || title === def.title ? rest : { ...rest, titleOverride: title };
      });
    }
    case "execute_start":
      return { ...state, isExecuting: true, isPaused: false, isPausePending: false, pauseFailed: false, resumeFailed: false, executionFailed: false };
    case "execute_end":
      return { ...state, isPausePending: false, isExecuting: false };
    case "pause_start":
      return { ...state, isPausePending: true, pauseFailed: false };
    case "pause_failed":
      return { ...state, isPausePending: false, pauseFailed: true };
    case "pause_end":
      return { ...state, isPausePending: false };
    case "resume_failed":
      return { ...state, resumeFailed: true };
    case "resume_start":
      return { ...state, resumeFailed: false };
    case "clear_flags":
      return { ...state, ...IDLE_FLAGS, isPaused: false };
    case "event":
      return applyEvent(plan, state, action.event);
  }
}

const approvedIds = (plan: PlanData, state: PlanState) => plan.steps.filter((s) => state.steps[s.id]?.approved).map((s) => s.id);

/** What "Approve" runs by default: approved steps not yet done, prepared or running, in plan order. */
export function runnableStepIds(plan: PlanData, state: PlanState): string[] {
  return approvedIds(plan, state).filter((id) => !["done", "prepared", "running"].includes(state.steps[id]!.status));
}

/** What "Resume" runs again: approved steps still pending, failed or skipped. */
export function resumeStepIds(plan: PlanData, state: PlanState): string[] {
  return approvedIds(plan, state).filter((id) => ["pending", "failed", "skipped"].includes(state.steps[id]!.status));
}

/** The renamed approved steps, as the execute request names them. */
export function modifiedSteps(plan: PlanData, state: PlanState): Array<{ id: string; title: string }> {
  return approvedIds(plan, state)
    .filter((id) => state.steps[id]!.titleOverride)
    .map((id) => ({ id, title: state.steps[id]!.titleOverride! }));
}

export interface PlanCounts {
  steps: number;
  approved: number;
  done: number;
  prepared: number;
  failed: number;
}

export function planCounts(plan: PlanData, state: PlanState): PlanCounts {
  const approved = approvedIds(plan, state);
  const count = (status: StepStatus) => approved.filter((id) => state.steps[id]!.status === status).length;
  return { steps: plan.steps.length, approved: approved.length, done: count("done"), prepared: count("prepared"), failed: count("failed") };
}

export interface Text {
  key: string;
  vars?: Record<string, string | number>;
}

export function planHeader(plan: PlanData, state: PlanState): Text {
  const c = planCounts(plan, state);
  const finished = c.done + c.prepared;
  const total = c.approved;
  const totalOrAll = c.approved > 0 ? c.approved : c.steps;
  if (state.isExecuting) return { key: "cowriter.plan.header_executing", vars: { done: finished, total } };
  if (state.isPaused) return { key: "cowriter.plan.header_paused", vars: { done: finished, total } };
  if (c.prepared > 0 && finished === c.approved) return { key: "cowriter.plan.header_prepared", vars: { done: finished, total } };
  if (c.approved > 0 && c.done === c.approved) return { key: "cowriter.plan.header_done", vars: { done: c.done, total } };
  if (c.failed > 0) return { key: "cowriter.plan.header_failed", vars: { done: finished, total: totalOrAll, failed: c.failed } };
  if (finished > 0) return { key: "cowriter.plan.header_progress", vars: { done: finished, total: totalOrAll } };
  return { key: "cowriter.plan.header_plan", vars: { steps: c.steps, approved: c.approved } };
}

export type MainButton = { kind: "hidden" } | { kind: "done_badge" } | { kind: "button"; text: Text; disabled: boolean };

export function planMainButton(plan: PlanData, state: PlanState): MainButton {
  if (state.isExecuting || state.isPaused) return { kind: "hidden" };
  const c = planCounts(plan, state);
  if (c.approved > 0 && c.done === c.approved) return { kind: "done_badge" };
  if (c.prepared > 0 && c.done + c.prepared === c.approved) return { kind: "hidden" };
  const runnable = runnableStepIds(plan, state);
  const disabled = runnable.length === 0;
  if (!disabled && runnable.every((id) => state.steps[id]!.status === "failed")) {
    return { kind: "button", text: { key: "cowriter.plan.retry_failed", vars: { count: runnable.length } }, disabled };
  }
  if (c.done + c.prepared > 0 && runnable.length < c.approved) {
    return { kind: "button", text: { key: "cowriter.plan.run_remaining", vars: { count: runnable.length } }, disabled };
  }
  if (c.approved === c.steps) return { kind: "button", text: { key: "cowriter.plan.approve_all" }, disabled };
  return { kind: "button", text: { key: "cowriter.plan.approve_some", vars: { approved: c.approved, total: c.steps } }, disabled };
}
