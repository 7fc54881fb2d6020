// The one live notification stream of a page. Frames are read by the shared stream
// reader; this module owns the reconnect schedule: a doubling delay from 1 s to 30 s,
// a connection open for more than 5 s counting as healthy, ten failures in a row
// closing the stream for 5 minutes (kept in session storage, so a reload does not
// hammer the server), a wait for the network while offline, a pause after 5 minutes
// hidden, and a 401 that a session refresh cannot fix stopping it for good.
import { readEventStream, type StreamEvent } from "../../core/stream/reader.ts";

export const FIRST_RETRY_MS = 1000;
export const MAX_RETRY_MS = 30_000;
export const HEALTHY_AFTER_MS = 5000;
export const CIRCUIT_FAILURES = 10;
export const CIRCUIT_OPEN_MS = 300_000;
export const HIDDEN_PAUSE_MS = 300_000;
export const OFFLINE_WAIT_MS = 60_000;
export const CIRCUIT_KEY = "kestro.notifStream.circuitBreakUntil";

export type StopReason = "refresh_failed" | "rejected_after_refresh";

export interface StreamConnection {
  /** The answer to the stream request, after the one refresh a 401 allows. */
  response: Response;
  /** Whether a 401 was met and the refresh gave no token. */
  refreshFailed: boolean;
  /** Whether the request was sent again after a refresh. */
  retriedAfterRefresh: boolean;
}

export interface NotificationStreamDeps {
  connect(signal: AbortSignal): Promise<StreamConnection>;
  onEvent(event: StreamEvent): void;
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  storage: Pick<Storage, "getItem" | "setItem" | "removeItem">;
  isOnline(): boolean;
  /** Calls back once when the network is back; returns the cancel. */
  onOnline(run: () => void): () => void;
  report(message: string): void;
}

export interface NotificationStream {
  start(): void;
  stop(): void;
  /** The page became hidden or visible again. */
  setHidden(hidden: boolean): void;
  readonly stoppedFor: StopReason | null;
}

export function createNotificationStream(deps: NotificationStreamDeps): NotificationStream {
  let delay = FIRST_RETRY_MS;
  let failures = 0;
  let timer: unknown = null;
  let hideTimer: unknown = null;
  let cancelOnline: (() => void) | null = null;
  let controller: AbortController | null = null;
  let running = false;
  let paused = false;
  let stoppedFor: StopReason | null = null;

  const storedBreak = (): number => {
    const value = Number(deps.storage.getItem(CIRCUIT_KEY));
    return Number.isFinite(value) ? value : 0;
  };
  const clearBreak = () => deps.storage.removeItem(CIRCUIT_KEY);
  const breakPending = () => storedBreak() > deps.now();

  const clearTimers = () => {
    if (timer !== null) deps.clearTimeout(timer);
    timer = null;
    cancelOnline?.();
    cancelOnline = null;
  };

  const healthy = () => {
    delay = FIRST_RETRY_MS;
    failures = 0;
    clearBreak();
  };

  const schedule = (ms: number) => {
    clearTimers();
    timer = deps.setTimeout(() => {
      timer = null;
      connect();
    }, ms);
  };

  const afterEnd = (openedAt: number) => {
    if (!running || paused || stoppedFor) return;
    if (deps.now() - openedAt > HEALTHY_AFTER_MS) healthy();
    else failures += 1;
    if (!deps.isOnline()) {
      clearTimers();
      const wake = () => {
        clearTimers();
        healthy();
        connect();
      };
      cancelOnline = deps.onOnline(wake);
      timer = deps.setTimeout(wake, OFFLINE_WAIT_MS);
      return;
    }
    if (failures >= CIRCUIT_FAILURES) {
      deps.storage.setItem(CIRCUIT_KEY, String(deps.now() + CIRCUIT_OPEN_MS));
      schedule(CIRCUIT_OPEN_MS);
    } else {
      schedule(delay);
    }
    delay = Math.min(delay * 2, MAX_RETRY_MS);
  };

  const connect = () => {
    if (!running || paused || stoppedFor) return;
    controller?.abort();
    const own = new AbortController();
    controller = own;
    const openedAt = deps.now();
    void (async () => {
      try {
        const { response, refreshFailed, retriedAfterRefresh } = await deps.connect(own.signal);
        if (response.status === 401) {
          if (refreshFailed || retriedAfterRefresh) {
            stoppedFor = refreshFailed ? "refresh_failed" : "rejected_after_refresh";
            deps.report(
              refreshFailed ? "notifications/stream failed (401 — session refresh failed)" : "notifications/stream failed (401 after refresh)",
            );
            return;
          }
        } else if (!response.ok || !response.body) {
          deps.report(`notifications/stream failed (${response.status})`);
        } else {
          await readEventStream(response.body, {
            signal: own.signal,
            onEvent: (event) => {
              healthy();
              deps.onEvent(event);
            },
          });
        }
      } catch {
        // A dropped connection or an abort; an abort is the caller's doing and ends here.
      }
      if (controller !== own || own.signal.aborted) return;
      afterEnd(openedAt);
    })();
  };

  return {
    get stoppedFor() {
      return stoppedFor;
    },
    start() {
      if (running) return;
      running = true;
      paused = false;
      stoppedFor = null;
      const until = storedBreak();
      if (until > deps.now()) {
        failures = CIRCUIT_FAILURES;
        clearTimers();
        timer = deps.setTimeout(() => {
          timer = null;
          healthy();
          connect();
        }, until - deps.now());
        return;
      }
      connect();
    },
    stop() {
      running = false;
      clearTimers();
      if (hideTimer !== null) deps.clearTimeout(hideTimer);
      hideTimer = null;
      controller?.abort();
      controller = null;
    },
    setHidden(hidden) {
      if (!running) return;
      if (hidden) {
        if (hideTimer === null) {
          hideTimer = deps.setTimeout(() => {
            hideTimer = null;
            paused = true;
            clearTimers();
            controller?.abort();
            controller = null;
          }, HIDDEN_PAUSE_MS);
        }
        return;
      }
      if (hideTimer !== null) deps.clearTimeout(hideTimer);
      hideTimer = null;
      const pending = breakPending();
      if (!pending) failures = 0;
      if (paused) {
        paused = false;
        if (!pending) {
          delay = FIRST_RETRY_MS;
          connect();
        } else {
          schedule(storedBreak() - deps.now());
        }
      }
    },
  };
}
