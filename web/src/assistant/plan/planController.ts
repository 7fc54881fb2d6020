// Runs one plan card: the execute request and its events, pause and resume with their
// re-entry guards, and the sign-in generation that makes every request in flight stale
// once the signed-in user changes. The state itself is the pure reducer of planState.
import {
  initialPlanState,
  modifiedSteps,
  reducePlan,
  resumeStepIds,
  runnableStepIds,
  type PlanAction,
  type PlanData,
  type PlanEvent,
  type PlanState,
} from "./planState.ts";

export const PAUSE_CONFIRM_MS = 10_000;
export const PAUSE_TIMEOUT_WARNING = "plan pause: waiting for the current step boundary; execution remains active";

export interface PlanRunArgs {
  sessionId: string;
  planMessageId: string;
  documentId: string | null;
  documentSnapshot: string;
  documentRevision: number;
  tier?: string;
}

export interface PlanControllerDeps {
  userId(): string | null;
  execute(request: {
    sessionId: string;
    planMessageId: string;
    body: { approvedStepIds: string[]; modifiedSteps?: Array<{ id: string; title: string }>; documentSnapshot: string; documentRevision: number; tier?: string };
    signal: AbortSignal;
    onEvent(event: PlanEvent): void;
  }): Promise<void>;
  /** POST (pause) or DELETE (resume); rejects with the HTTP status on a non-OK answer. */
  setPaused(sessionId: string, planMessageId: string, paused: boolean): Promise<void>;
  /** A finished step's batch, for the document it names (else the run's), accepted at once. */
  handBatch(batch: unknown, fallbackDocumentId: string | null, userId: string): void;
  warn(message: string): void;
}

export class PlanController {
  private state: PlanState;
  private listeners = new Set<() => void>();
  private current: AbortController | null = null;
  private generation = 0;
  private pauseInFlight = false;
  private resumeInFlight = false;
  private pauseWaiter: (() => void) | null = null;
  private disposed = false;

  constructor(
    private plan: PlanData,
    private deps: PlanControllerDeps,
  ) {
    this.state = initialPlanState(plan);
  }

  getState = (): PlanState => this.state;
  getPlan = (): PlanData => this.plan;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private dispatch(action: PlanAction): void {
    const next = reducePlan(this.plan, this.state, action);
    if (next === this.state) return;
    this.state = next;
    for (const l of this.listeners) l();
  }

  toggleApproval(stepId: string): void {
    this.dispatch({ type: "toggle", stepId });
  }

  setTitleOverride(stepId: string, title: string): void {
    this.dispatch({ type: "rename", stepId, title });
  }

  /** Runs the given steps, or the approved ones still to run; with none, nothing happens. */
  async approve(args: PlanRunArgs, stepIds?: string[]): Promise<void> {
    const userId = this.deps.userId();
    if (!userId || this.disposed) return;
    const ids = stepIds ?? runnableStepIds(this.plan, this.state);
    if (ids.length === 0) return;
    this.current?.abort();
    const request = new AbortController();
    this.current = request;
    const generation = this.generation;
    this.dispatch({ type: "execute_start" });
    const renamed = modifiedSteps(this.plan, this.state).filter((m) => ids.includes(m.id));
    const live = () => this.current === request && !request.signal.aborted && this.generation === generation && this.deps.userId() === userId;
    await this.deps.execute({
      sessionId: args.sessionId,
      planMessageId: args.planMessageId,
      body: {
        approvedStepIds: ids,
        ...(renamed.length > 0 ? { modifiedSteps: renamed } : {}),
        documentSnapshot: args.documentSnapshot,
        documentRevision: args.documentRevision,
        ...(args.tier ? { tier: args.tier } : {}),
      },
      signal: request.signal,
      onEvent: (event) => {
        if (!live()) return;
        if (event.type === "plan_step_done" && event.batch) this.deps.handBatch(event.batch, args.documentId, userId);
        this.dispatch({ type: "event", event });
        if (event.type === "plan_paused") this.answerPauseWaiter();
      },
    });
    if (this.current === request && this.generation === generation) {
      this.current = null;
      this.dispatch({ type: "execute_end" });
    }
  }

  private answerPauseWaiter(): void {
    const waiter = this.pauseWaiter;
    this.pauseWaiter = null;
    waiter?.();
  }

  /** Asks for a pause at the next step boundary and waits (at most 10 s) for the server to confirm it. */
  async pause(sessionId: string, planMessageId: string): Promise<void> {
    if (this.pauseInFlight) return;
    this.pauseInFlight = true;
    const generation = this.generation;
    try {
      this.dispatch({ type: "pause_start" });
      try {
        await this.deps.setPaused(sessionId, planMessageId, true);
      } catch (err) {
        if (this.generation !== generation) return;
        this.deps.warn(`pause failed (${statusOf(err)})`);
        this.dispatch({ type: "pause_failed" });
        return;
      }
      if (this.state.isPaused || this.generation !== generation) return;
      const confirmed = await new Promise<boolean>((resolve) => {
        const timer = setTimeout(() => {
          this.pauseWaiter = null;
          resolve(false);
        }, PAUSE_CONFIRM_MS);
        this.pauseWaiter = () => {
          clearTimeout(timer);
          resolve(true);
        };
      });
      if (!confirmed && !this.disposed && this.generation === generation) {
        this.deps.warn(PAUSE_TIMEOUT_WARNING);
        this.dispatch({ type: "pause_end" });
      }
    } finally {
      this.pauseInFlight = false;
    }
  }

  /** Lifts the pause, then runs again the approved steps that are pending, failed or skipped. */
  async resume(args: PlanRunArgs): Promise<void> {
    if (this.resumeInFlight) return;
    this.resumeInFlight = true;
    try {
      this.dispatch({ type: "resume_start" });
      try {
        await this.deps.setPaused(args.sessionId, args.planMessageId, false);
      } catch (err) {
        this.deps.warn(`resume failed (${statusOf(err)})`);
        this.dispatch({ type: "resume_failed" });
        return;
      }
      const ids = resumeStepIds(this.plan, this.state);
      if (ids.length === 0) {
        this.dispatch({ type: "clear_flags" });
        return;
      }
      await this.approve(args, ids);
    } finally {
      this.resumeInFlight = false;
    }
  }

  /** Drops the running request and starts over from the plan (and its saved execution). */
  reset(): void {
    this.generation += 1;
    this.current?.abort();
    this.current = null;
    this.answerPauseWaiter();
    this.state = initialPlanState(this.plan);
    for (const l of this.listeners) l();
  }

  /** The signed-in user changed: nothing in flight may touch this card or the document any more. */
  userChanged(): void {
    this.reset();
  }

  dispose(): void {
    this.disposed = true;
    this.generation += 1;
    this.current?.abort();
    this.answerPauseWaiter();
    this.listeners.clear();
  }
}

function statusOf(err: unknown): number {
  if (typeof err === "number") return err;
  const status = (err as { status?: unknown } | null)?.status;
  return typeof status === "number" ? status : 0;
}
