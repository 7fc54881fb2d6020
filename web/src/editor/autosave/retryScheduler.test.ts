import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createRetryScheduler, retryDelay } from "./retryScheduler.ts";

describe("retry delays", () => {
  it.each([
    [1, undefined, 5000],
    [2, undefined, 10000],
    [3, undefined, 20000],
    [4, undefined, 40000],
    [5, undefined, 60000],
    [1, "90", 60000],
    [1, "7", 7000],
    [3, "7", 20000],
    [1, "Wed, 21 Oct 2026 07:28:00 GMT", 5000],
    [1, "1.5", 5000],
    [1, "-3", 5000],
  ])("attempt %i with Retry-After %s waits %i ms", (attempt, retryAfter, ms) => {
    expect(retryDelay(attempt, retryAfter)).toBe(ms);
  });
});

describe("retry scheduler", () => {
  let attempt: ReturnType<typeof vi.fn<() => void>>;
  let editListeners: Array<() => void>;
  let windowListeners: Map<string, Array<() => void>>;
  let gate: number;
  let visible: boolean;
  let gateOpened: number;

  const make = () =>
    createRetryScheduler({
      attempt: () => attempt(),
      onNextEdit: (l) => {
        editListeners.push(l);
        return () => (editListeners = editListeners.filter((x) => x !== l));
      },
      gateWait: () => gate,
      setTimer: (fn, ms) => setTimeout(fn, ms),
      clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
      addWindowListener: (type, l) => {
        windowListeners.set(type, [...(windowListeners.get(type) ?? []), l]);
        return () => windowListeners.set(type, (windowListeners.get(type) ?? []).filter((x) => x !== l));
      },
      isVisible: () => visible,
      now: () => Date.now(),
      openGate: () => gateOpened++,
    });

  beforeEach(() => {
    vi.useFakeTimers();
    attempt = vi.fn<() => void>();
    editListeners = [];
    windowListeners = new Map();
    gate = 0;
    visible = true;
    gateOpened = 0;
  });
  afterEach(() => vi.useRealTimers());

  it("retries five times on the schedule, then is spent until the next edit, which starts a fresh back-off after 2 s", () => {
    const s = make();
    const times: number[] = [];
    attempt.mockImplementation(() => times.push(Date.now()));
    const start = Date.now();
    const answers: string[] = [];
    for (let i = 0; i < 5; i++) {
      answers.push(s.schedule({ offline: false, canContinue: () => true }));
      vi.runOnlyPendingTimers();
    }
    answers.push(s.schedule({ offline: false, canContinue: () => true }));
    expect(answers).toEqual(["retry", "retry", "retry", "retry", "retry", "spent"]);
    expect(times.map((t, i) => t - (i === 0 ? start : times[i - 1]!))).toEqual([5000, 10000, 20000, 40000, 60000]);
    vi.advanceTimersByTime(600000);
    expect(attempt).toHaveBeenCalledTimes(5);
    editListeners[0]!();
    vi.advanceTimersByTime(1999);
    expect(attempt).toHaveBeenCalledTimes(5);
    vi.advanceTimersByTime(1);
    expect(attempt).toHaveBeenCalledTimes(6);
    expect(s.schedule({ offline: false, canContinue: () => true })).toBe("retry");
    vi.advanceTimersByTime(5000);
    expect(attempt).toHaveBeenCalledTimes(7);
  });

  it("arms no timer while offline and resumes 2 s after the network comes back", () => {
    const s = make();
    expect(s.schedule({ offline: true, canContinue: () => true })).toBe("wait");
    vi.advanceTimersByTime(600000);
    expect(attempt).not.toHaveBeenCalled();
    windowListeners.get("online")![0]!();
    vi.advanceTimersByTime(2000);
    expect(attempt).toHaveBeenCalledTimes(1);
    expect(editListeners).toHaveLength(0);
  });

  it("resumes when the page becomes visible, not when it is hidden", () => {
    const s = make();
    s.schedule({ offline: true, canContinue: () => true });
    visible = false;
    windowListeners.get("visibilitychange")![0]!();
    vi.advanceTimersByTime(5000);
    expect(attempt).not.toHaveBeenCalled();
    visible = true;
    windowListeners.get("visibilitychange")![0]!();
    vi.advanceTimersByTime(2000);
    expect(attempt).toHaveBeenCalledTimes(1);
  });

  it("waits for the reachability gate, at most 12 times, and drops the attempt once it may not continue", () => {
    const s = make();
    gate = 30000;
    s.schedule({ offline: false, canContinue: () => true });
    vi.advanceTimersByTime(5000);
    expect(attempt).not.toHaveBeenCalled();
    vi.advanceTimersByTime(12 * 30000);
    expect(attempt).toHaveBeenCalledTimes(1);
    let current = true;
    s.schedule({ offline: false, canContinue: () => current });
    current = false;
    vi.advanceTimersByTime(600000);
    expect(attempt).toHaveBeenCalledTimes(1);
    s.dispose();
    expect(s.schedule({ offline: false, canContinue: () => true })).toBe("disposed");
  });

  it("after an outage, the next edit or the network coming back tries at once, but not within 2 s of a failure; other failures wait out the step", () => {
    const s = make();
    expect(s.schedule({ offline: false, outage: true, canContinue: () => true })).toBe("retry");
    vi.advanceTimersByTime(1000);
    editListeners[0]!();
    vi.advanceTimersByTime(0);
    expect(attempt).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1000);
    editListeners[0]!();
    vi.advanceTimersByTime(0);
    expect(attempt).toHaveBeenCalledTimes(1);
    expect(gateOpened).toBe(1);
    // The eager try failed too: the next step is 10 s; the network coming back 3 s later tries at once.
    s.schedule({ offline: false, outage: true, canContinue: () => true });
    vi.advanceTimersByTime(3000);
    windowListeners.get("online")![0]!();
    vi.advanceTimersByTime(0);
    expect(attempt).toHaveBeenCalledTimes(2);

    // A server error (it answered) keeps its back-off whatever the writer does.
    s.schedule({ offline: false, outage: false, canContinue: () => true });
    vi.advanceTimersByTime(6000);
    expect(editListeners).toHaveLength(0);
    vi.advanceTimersByTime(14000);
    expect(attempt).toHaveBeenCalledTimes(3);
  });
});
