// Back-off for failed saves: 5, 10, 20, 40 and 60 s (a server Retry-After is
// honoured up to 60 s), then waiting for the next edit, the network or the page
// coming back. While the API is known to be unreachable, attempts wait for the
// reachability gate instead of failing at once. After an outage (the server could
// not be reached) the writer's next edit or the network coming back tries at once
// instead of waiting out the step, but never sooner than 2 s after the last failure.

export type ScheduleAnswer = "disposed" | "wait" | "retry" | "spent";

export const MAX_RETRIES = 5;
export const BASE_DELAY_MS = 5000;
export const MAX_DELAY_MS = 60000;
export const RESUME_DELAY_MS = 2000;
const MAX_GATE_WAITS = 12;
export const EAGER_SPACING_MS = 2000;

export interface RetrySchedulerDeps {
  attempt(): void;
  /** Subscribes to the editor's next edit; returns the unsubscribe function. */
  onNextEdit(listener: () => void): () => void;
  /** Milliseconds to wait for the reachability gate; 0 when calls may go out. */
  gateWait(): number;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  addWindowListener(type: "online" | "visibilitychange", listener: () => void): () => void;
  isVisible(): boolean;
  now(): number;
  /** Lets the next call through the reachability gate at once (an eager try after an outage). */
  openGate(): void;
}

/** Only a whole number of seconds written in digits counts; a date or anything else counts 0. */
export function retryAfterMs(value: string | number | null | undefined): number {
  if (typeof value === "number") return Number.isInteger(value) && value >= 0 ? value * 1000 : 0;
  if (typeof value !== "string" || !/^\d+$/.test(value.trim())) return 0;
  return Number(value.trim()) * 1000;
}

export function retryDelay(attempt: number, retryAfter?: string | number | null): number {
  return Math.min(MAX_DELAY_MS, Math.max(BASE_DELAY_MS * 2 ** (attempt - 1), retryAfterMs(retryAfter)));
}

export function createRetryScheduler(deps: RetrySchedulerDeps) {
  let attempts = 0;
  let gateWaits = 0;
  let timer: unknown = null;
  let resumeListeners: Array<() => void> = [];
  let canContinue: () => boolean = () => true;
  let disposed = false;
  let lastFiredAt = -Infinity;

  const cancelTimer = () => {
    if (timer !== null) deps.clearTimer(timer);
    timer = null;
  };
  const cancelResume = () => {
    for (const off of resumeListeners.splice(0)) off();
  };

  const fire = () => {
    timer = null;
    if (disposed || !canContinue()) return;
    const g = deps.gateWait();
    if (g > 0 && gateWaits < MAX_GATE_WAITS) {
      gateWaits++;
      timer = deps.setTimer(fire, Math.min(60000, Math.max(1000, g)));
      return;
    }
    lastFiredAt = deps.now();
    deps.attempt();
  };

  /** While a back-off step after an outage runs: the next edit or "online" tries at once. */
  const listenForEagerRetry = () => {
    const eager = () => {
      if (timer === null || deps.now() - lastFiredAt < EAGER_SPACING_MS) return;
      cancelResume();
      cancelTimer();
      deps.openGate();
      timer = deps.setTimer(fire, 0);
    };
    resumeListeners.push(deps.onNextEdit(eager));
    resumeListeners.push(deps.addWindowListener("online", eager));
  };

  const waitForResume = () => {
    const resume = () => {
      cancelResume();
      attempts = 0;
      gateWaits = 0;
      cancelTimer();
      timer = deps.setTimer(fire, RESUME_DELAY_MS);
    };
    resumeListeners.push(deps.onNextEdit(resume));
    resumeListeners.push(deps.addWindowListener("online", resume));
    resumeListeners.push(
      deps.addWindowListener("visibilitychange", () => {
        if (deps.isVisible()) resume();
      }),
    );
  };

  return {
    /** `outage`: the failure was the server not being reached (no answer at all). */
    schedule(options: {
      retryAfter?: string | number | null;
      offline: boolean;
      outage?: boolean;
      canContinue: () => boolean;
    }): ScheduleAnswer {
      if (disposed) return "disposed";
      cancelTimer();
      cancelResume();
      canContinue = options.canContinue;
      lastFiredAt = deps.now();
      if (options.offline) {
        waitForResume();
        return "wait";
      }
      attempts++;
      if (attempts > MAX_RETRIES) {
        waitForResume();
        return "spent";
      }
      timer = deps.setTimer(fire, retryDelay(attempts, options.retryAfter));
      if (options.outage) listenForEagerRetry();
      return "retry";
    },
    dispose() {
      disposed = true;
      cancelTimer();
      cancelResume();
    },
    get pending(): boolean {
      return timer !== null || resumeListeners.length > 0;
    },
  };
}

export type RetryScheduler = ReturnType<typeof createRetryScheduler>;
