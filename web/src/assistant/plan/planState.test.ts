import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditBatch } from "../../editor/proposedEdits/types.ts";
import { cowriterRunStore, forgetSeenBatchIds, setBatchHost } from "../runStore.ts";
import { handPlanStepBatch } from "../planStream.ts";
import { PAUSE_CONFIRM_MS, PAUSE_TIMEOUT_WARNING, PlanController, type PlanControllerDeps, type PlanRunArgs } from "./planController.ts";
import {
  initialPlanState,
  parsePlan,
  planHeader,
  planMainButton,
  reducePlan,
  resumeStepIds,
  type PlanData,
  type PlanEvent,
  type PlanState,
  type StepStatus,
} from "./planState.ts";

const plan3: PlanData = {
  steps: [
    { id: "a", title: "Tighten the introduction" },
    { id: "b", title: "Clarify the method" },
    { id: "c", title: "Sharpen the conclusion" },
  ],
};

function stateWith(statuses: Record<string, StepStatus>, approved: Record<string, boolean> = {}, flags: Partial<PlanState> = {}): PlanState {
  const base = initialPlanState(plan3);
  for (const [id, status] of Object.entries(statuses)) base.steps[id] = { ...base.steps[id]!, status };
  for (const [id, ok] of Object.entries(approved)) base.steps[id] = { ...base.steps[id]!, approved: ok };
  return { ...base, ...flags };
}

describe("initial state from a saved execution", () => {
  const saved = parsePlan({
    steps: [...plan3.steps, { id: "d", title: "Add a summary" }],
    execution: {
      approvedStepIds: ["b", "c"],
      paused: true,
      steps: {
        a: { status: "generated", title: "Tighten the opening", documentId: "doc-9", hasChanges: true },
        b: { status: "failed", title: "Clarify the method" },
      },
      instructions: { c: { title: "Sharpen the ending" } },
    },
  })!;
  const state = initialPlanState(saved);
  it.each([
    ["a", { approved: true, status: "prepared", titleOverride: "Tighten the opening", documentId: "doc-9", hasChanges: true }],
    ["b", { approved: true, status: "failed" }],
    ["c", { approved: true, status: "pending", titleOverride: "Sharpen the ending" }],
    ["d", { approved: false, status: "pending" }],
  ])("step %s", (id, expected) => {
    expect(state.steps[id]).toEqual(expected);
  });
  it("keeps the saved pause and starts idle", () => {
    expect(state).toMatchObject({ isPaused: true, isExecuting: false, runningStepId: null });
  });
  it("approves every step of a plan that never ran", () => {
    expect(Object.values(initialPlanState(plan3).steps).every((s) => s.approved && s.status === "pending")).toBe(true);
  });
  it("refuses a plan without usable steps", () => {
    expect(parsePlan({ steps: [{ title: "no id" }] })).toBeNull();
    expect(parsePlan("plan")).toBeNull();
  });
});

describe("step events", () => {
  const run = (state: PlanState, ...events: PlanEvent[]) => events.reduce((s, event) => reducePlan(plan3, s, { type: "event", event }), state);
  it.each<[StepStatus, StepStatus]>([
    ["done", "done"],
    ["prepared", "prepared"],
    ["pending", "skipped"],
    ["failed", "skipped"],
  ])("a %s step that is skipped ends %s", (before, after) => {
    expect(run(stateWith({ a: before }), { type: "plan_step_skipped", stepId: "a" }).steps.a!.status).toBe(after);
  });
  it("marks a running step failed on a stream error and drops the running step", () => {
    const s = run(reducePlan(plan3, initialPlanState(plan3), { type: "execute_start" }), { type: "plan_step_start", stepId: "b" }, { type: "error", message: "stream interrupted" });
    expect(s.steps.b!.status).toBe("failed");
    expect(s).toMatchObject({ executionFailed: true, runningStepId: null });
  });
  it("records a done step's document and whether it changed anything", () => {
    const s = run(initialPlanState(plan3), { type: "plan_step_start", stepId: "a" }, { type: "plan_step_done", stepId: "a", batch: { batchId: "x", documentId: "doc-2", edits: [] } });
    expect(s.steps.a).toMatchObject({ status: "done", hasChanges: false, documentId: "doc-2" });
  });
  it("ignores events for steps the plan does not have", () => {
    const s = initialPlanState(plan3);
    expect(run(s, { type: "plan_step_start", stepId: "zz" })).toBe(s);
  });
});

describe("renaming", () => {
  it.each([
    ["  New title ", "New title"],
    ["", undefined],
    ["Clarify the method", undefined],
  ])("%j leaves the override %j", (title, expected) => {
    const renamed = reducePlan(plan3, reducePlan(plan3, initialPlanState(plan3), { type: "rename", stepId: "b", title: "Other" }), { type: "rename", stepId: "b", title });
    expect(renamed.steps.b!.titleOverride).toBe(expected);
  });
});

describe("header", () => {
  it.each<[string, PlanState, string, Record<string, number>]>([
    ["executing", stateWith({ a: "done", b: "running" }, {}, { isExecuting: true }), "header_executing", { done: 1, total: 3 }],
    ["paused", stateWith({ a: "done", b: "prepared" }, {}, { isPaused: true }), "header_paused", { done: 2, total: 3 }],
    ["prepared", stateWith({ a: "done", b: "prepared" }, { c: false }), "header_prepared", { done: 2, total: 2 }],
    ["done", stateWith({ a: "done", c: "done" }, { b: false }), "header_done", { done: 2, total: 2 }],
    ["partial", stateWith({ a: "done", b: "failed" }), "header_failed", { done: 1, total: 3, failed: 1 }],
    ["progress", stateWith({ a: "done", b: "skipped" }), "header_progress", { done: 1, total: 3 }],
    ["plan", stateWith({}, { b: false }), "header_plan", { steps: 3, approved: 2 }],
  ])("%s", (_name, state, key, vars) => {
    expect(planHeader(plan3, state)).toEqual({ key: `cowriter.plan.${key}`, vars });
  });
});

describe("main button", () => {
  it.each<[string, PlanState, ReturnType<typeof planMainButton>]>([
    ["all approved", stateWith({}), { kind: "button", text: { key: "cowriter.plan.approve_all" }, disabled: false }],
    ["some approved", stateWith({}, { a: false }), { kind: "button", text: { key: "cowriter.plan.approve_some", vars: { approved: 2, total: 3 } }, disabled: false }],
    ["nothing approved", stateWith({}, { a: false, b: false, c: false }), { kind: "button", text: { key: "cowriter.plan.approve_some", vars: { approved: 0, total: 3 } }, disabled: true }],
    ["only failures left", stateWith({ a: "done", b: "failed", c: "failed" }), { kind: "button", text: { key: "cowriter.plan.retry_failed", vars: { count: 2 } }, disabled: false }],
    ["some left", stateWith({ a: "done", b: "failed" }), { kind: "button", text: { key: "cowriter.plan.run_remaining", vars: { count: 2 } }, disabled: false }],
    ["all done", stateWith({ a: "done", b: "done", c: "done" }), { kind: "done_badge" }],
    ["results prepared", stateWith({ a: "prepared", b: "done", c: "prepared" }), { kind: "hidden" }],
    ["executing", stateWith({}, {}, { isExecuting: true }), { kind: "hidden" }],
    ["paused", stateWith({ a: "done" }, {}, { isPaused: true }), { kind: "hidden" }],
  ])("%s", (_name, state, expected) => {
    expect(planMainButton(plan3, state)).toEqual(expected);
  });
});

// ---- the controller -------------------------------------------------------------------

const args: PlanRunArgs = { sessionId: "ses-1", planMessageId: "msg-1", documentId: "doc-1", documentSnapshot: "Text", documentRevision: 0 };

function harness(plan: PlanData = plan3) {
  const requests: Array<{ ids: string[]; emit(e: PlanEvent): void; end(): void; signal: AbortSignal }> = [];
  const warnings: string[] = [];
  const batches: Array<{ batch: unknown; fallback: string | null }> = [];
  let user: string | null = "user-a";
  const pauses: boolean[] = [];
  let failPause: number | null = null;
  const deps: PlanControllerDeps = {
    userId: () => user,
    execute: (req) =>
      new Promise<void>((resolve) => {
        requests.push({ ids: req.body.approvedStepIds, emit: req.onEvent, end: resolve, signal: req.signal });
        req.signal.addEventListener("abort", () => resolve());
      }),
    setPaused: async (_s, _p, paused) => {
      pauses.push(paused);
      if (failPause !== null) throw Object.assign(new Error("no"), { status: failPause });
    },
    handBatch: (batch, fallback) => batches.push({ batch, fallback }),
    warn: (m) => warnings.push(m),
  };
  const controller = new PlanController(plan, deps);
  return {
    controller,
    requests,
    warnings,
    batches,
    pauses,
    signOut: () => (user = null),
    failPauseWith: (status: number) => (failPause = status),
  };
}

describe("plan controller", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("does nothing when every step is unticked", async () => {
    const h = harness();
    for (const id of ["a", "b", "c"]) h.controller.toggleApproval(id);
    await h.controller.approve(args);
    expect(h.requests).toHaveLength(0);
    expect(h.controller.getState().isExecuting).toBe(false);
  });

  it("keeps executing, with no error, when the server never confirms a pause", async () => {
    const h = harness();
    void h.controller.approve(args);
    h.requests[0]!.emit({ type: "plan_step_start", stepId: "a" });
    const paused = h.controller.pause("ses-1", "msg-1");
    await vi.advanceTimersByTimeAsync(0);
    expect(h.controller.getState().isPausePending).toBe(true);
    await vi.advanceTimersByTimeAsync(PAUSE_CONFIRM_MS);
    await paused;
    expect(h.controller.getState()).toMatchObject({ isExecuting: true, isPaused: false, isPausePending: false, pauseFailed: false, executionFailed: false });
    expect(h.warnings).toEqual([PAUSE_TIMEOUT_WARNING]);
    // The run goes on and finishes normally.
    h.requests[0]!.emit({ type: "plan_step_done", stepId: "a", batch: { batchId: "b1", edits: [{ id: "e" }] } });
    h.requests[0]!.emit({ type: "plan_done" });
    expect(h.controller.getState().steps.a!.status).toBe("done");
  });

  it("answers a pause when the step boundary comes, and a failed pause says so", async () => {
    const h = harness();
    void h.controller.approve(args);
    const paused = h.controller.pause("ses-1", "msg-1");
    await vi.advanceTimersByTimeAsync(0);
    h.requests[0]!.emit({ type: "plan_paused" });
    await paused;
    expect(h.warnings).toEqual([]);
    expect(h.controller.getState()).toMatchObject({ isPaused: true, isExecuting: false, isPausePending: false });

    const other = harness();
    other.failPauseWith(503);
    void other.controller.approve(args);
    await other.controller.pause("ses-1", "msg-1");
    expect(other.controller.getState()).toMatchObject({ pauseFailed: true, isExecuting: true });
    expect(other.warnings).toEqual(["pause failed (503)"]);
  });

  it("resumes exactly the failed and skipped steps", async () => {
    const plan4: PlanData = { steps: [...plan3.steps, { id: "d", title: "Fourth" }] };
    const h = harness(plan4);
    void h.controller.approve(args);
    const r = h.requests[0]!;
    r.emit({ type: "plan_step_start", stepId: "a" });
    r.emit({ type: "plan_step_failed", stepId: "a" });
    r.emit({ type: "plan_step_start", stepId: "b" });
    r.emit({ type: "plan_step_done", stepId: "b", batch: { batchId: "b", edits: [{ id: "e" }] } });
    r.emit({ type: "plan_step_failed", stepId: "c" });
    r.emit({ type: "plan_step_skipped", stepId: "d" });
    r.emit({ type: "plan_paused" });
    r.end();
    await vi.advanceTimersByTimeAsync(0);
    expect(resumeStepIds(plan4, h.controller.getState())).toEqual(["a", "c", "d"]);
    void h.controller.resume(args);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.pauses).toEqual([false]);
    expect(h.requests[1]!.ids).toEqual(["a", "c", "d"]);
    expect(h.controller.getState().isExecuting).toBe(true);
  });

  it("drops every event once the writer signs out, and after a newer request", async () => {
    const h = harness();
    void h.controller.approve(args);
    const first = h.requests[0]!;
    void h.controller.approve(args, ["c"]);
    expect(first.signal.aborted).toBe(true);
    first.emit({ type: "plan_step_done", stepId: "a", batch: { batchId: "old", edits: [{ id: "e" }] } });
    expect(h.batches).toHaveLength(0);
    h.signOut();
    h.requests[1]!.emit({ type: "plan_step_done", stepId: "c", batch: { batchId: "late", edits: [{ id: "e" }] } });
    expect(h.batches).toHaveLength(0);
    expect(h.controller.getState().steps.c!.status).toBe("pending");
  });

  it("hands each finished batch over with the approve call's document as the fallback", async () => {
    const h = harness();
    void h.controller.approve(args);
    h.requests[0]!.emit({ type: "plan_step_done", stepId: "a", batch: { batchId: "x", documentId: "doc-other", edits: [{ id: "e" }] } });
    expect(h.batches).toEqual([{ batch: expect.objectContaining({ documentId: "doc-other" }), fallback: "doc-1" }]);
  });
});

describe("a step batch naming another document", () => {
  beforeEach(() => {
    forgetSeenBatchIds();
    cowriterRunStore.setState({ heldBatches: [] });
  });
  it("is held for its own document, never applied to the one on screen", () => {
    const addCowriterEditBatch = vi.fn(() => true);
    const editor = { commands: { addCowriterEditBatch, acceptCowriterBatchEdits: vi.fn(() => true) }, isDestroyed: false };
    setBatchHost({ now: () => 0, signedInUserId: () => "user-a", targetEditor: (id) => (id === "doc-a" ? (editor as never) : null) });
    const batch: EditBatch = { batchId: "plan-b-1", documentId: "doc-b", searchReplaceBlocks: [{ id: "s", searchContent: "x", replaceContent: "y" }] };
    expect(handPlanStepBatch(batch, "doc-a", "user-a")).toBe("held");
    expect(addCowriterEditBatch).not.toHaveBeenCalled();
    expect(cowriterRunStore.getState().heldBatches).toEqual([expect.objectContaining({ documentId: "doc-b", autoAccept: true })]);
  });
});
