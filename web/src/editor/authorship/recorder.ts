// Queues authorship events and uploads them in batches: at once when 25 wait, else after
// 5 s of quiet, so typing never waits on the network. Failed uploads are retried with a
// capped back-off; what the server refuses for good is dropped without troubling the
// writer. When the page goes away the queue leaves with a keep-alive request.
import type { AuthorshipEvent, CapturedEvent } from "./eventCapture.ts";

export const BATCH_SIZE = 25;
export const QUIET_MS = 5_000;
export const MAX_CONTENT = 8_000;
export const MAX_ATTEMPTS = 5;
export const MAX_WAIT_MS = 15_000;

export interface SendFailure {
  /** HTTP status; 0 or undefined when no answer came. */
  status?: number;
  message?: string;
  retryAfter?: string;
}

export interface RecorderDeps {
  /** POSTs one batch; rejects with a `SendFailure`-shaped error. */
  post(events: AuthorshipEvent[]): Promise<void>;
  /** The keep-alive upload of the unload path; false when it could not start. */
  sendOnUnload(events: AuthorshipEvent[]): boolean;
  newId(): string;
  now(): number;
  random(): number;
  sleep(ms: number): Promise<void>;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  warn(message: string): void;
  surfaceVersion: string;
}

export interface RecorderState {
  enabled: boolean;
  documentId: string | null;
  sessionId: string | null;
}

/** The wait before attempt `attempt + 1`, after `attempt` failed ones (1-based). */
export function retryWait(attempt: number, random: number, retryAfter: string | undefined, now: number): number {
  const n = Math.min(1000 * 2 ** (attempt - 1), MAX_WAIT_MS);
  let wait = n / 2 + random * (n / 2);
  const asked = retryAfterMs(retryAfter, now);
  if (asked !== null && asked > wait) wait = asked;
  return Math.min(wait, MAX_WAIT_MS);
}

function retryAfterMs(value: string | undefined, now: number): number | null {
  if (!value) return null;
  const trimmed = value.trim();
  if (/^\d+(\.\d+)?$/.test(trimmed)) return Number(trimmed) * 1000;
  const at = Date.parse(trimmed);
  return Number.isNaN(at) ? null : Math.max(0, at - now);
}

function isRetryableStatus(status: number | undefined): boolean {
  return !status || status === 408 || status === 409 || status === 429 || status >= 500;
}

const QUIET_FAILURE = /time-?out|timed out|network|abort|unreachable|failed to fetch/i;

export class AuthorshipRecorder {
  private queue: AuthorshipEvent[] = [];
  private inFlight: AuthorshipEvent[] = [];
  private flushing: Promise<void> | null = null;
  private timer: unknown = null;

  constructor(
    private readonly deps: RecorderDeps,
    private readonly state: () => RecorderState,
  ) {}

  /** Events waiting (for tests and the unload path). */
  get pending(): number {
    return this.queue.length;
  }

  onEvent(event: CapturedEvent, documentId?: string): void {
    const { enabled, documentId: current, sessionId } = this.state();
    const docId = documentId ?? current;
    if (!enabled || !docId || !sessionId) return;
    const stamp = { documentId: docId, clientTs: new Date(this.deps.now()).toISOString(), surface: "web" as const, surfaceVersion: this.deps.surfaceVersion };
    const content = event.content;
    if (content !== null && content.length > MAX_CONTENT) {
      for (let chunk = 0, at = 0; at < content.length; chunk++, at += MAX_CONTENT) {
        const piece = content.slice(at, at + MAX_CONTENT);
        const metadata = { ...event.metadata, chunk };
        if (event.metadata.keystrokeCount !== undefined) metadata.keystrokeCount = piece.length;
        this.queue.push({ ...event, ...stamp, id: this.deps.newId(), content: piece, metadata });
      }
    } else {
      this.queue.push({ ...event, ...stamp, id: this.deps.newId() });
    }
    if (this.queue.length >= BATCH_SIZE) {
      void this.flush();
    } else {
      this.cancelTimer();
      this.timer = this.deps.setTimer(() => void this.flush(), QUIET_MS);
    }
  }

  flush(): Promise<void> {
    this.cancelTimer();
    const previous = this.flushing;
    const run = (async () => {
      if (previous) await previous;
      while (this.queue.length > 0) {
        this.inFlight = this.queue.splice(0, BATCH_SIZE);
        const stop = await this.send(this.inFlight);
        this.inFlight = [];
        if (stop) {
          this.queue = [];
          return;
        }
      }
    })();
    this.flushing = run;
    void run.finally(() => {
      if (this.flushing === run) this.flushing = null;
    });
    return run;
  }

  /** Sends one batch; true when the server refused the recording as a whole (stop sending). */
  private async send(batch: AuthorshipEvent[]): Promise<boolean> {
    for (let attempt = 1; ; attempt++) {
      try {
        await this.deps.post(batch);
        return false;
      } catch (error) {
        const failure = (error ?? {}) as SendFailure;
        const status = failure.status || undefined;
        const retryable = isRetryableStatus(status);
        if (retryable && attempt < MAX_ATTEMPTS) {
          await this.deps.sleep(retryWait(attempt, this.deps.random(), failure.retryAfter, this.deps.now()));
          // The page went away meanwhile and the unload path took this batch along.
          if (this.inFlight !== batch) return false;
          continue;
        }
        if (!(retryable && QUIET_FAILURE.test(failure.message ?? ""))) {
          this.deps.warn(`[authorship] event batch flush failed — ${batch.length} events dropped after ${attempt} attempt(s)`);
        }
        return status === 401 || status === 403 || status === 404;
      }
    }
  }

  /** The page is hidden or unloading: everything waiting leaves now, in keep-alive requests. */
  flushOnUnload(): void {
    this.cancelTimer();
    const all = [...this.inFlight, ...this.queue];
    this.inFlight = [];
    this.queue = [];
    for (let at = 0; at < all.length; at += BATCH_SIZE) {
      const slice = all.slice(at, at + BATCH_SIZE);
      if (!this.deps.sendOnUnload(slice)) void this.deps.post(slice).catch(() => undefined);
    }
  }

  dispose(): void {
    this.cancelTimer();
  }

  private cancelTimer(): void {
    if (this.timer !== null) {
      this.deps.clearTimer(this.timer);
      this.timer = null;
    }
  }
}
