import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthorshipRecorder, retryWait, type RecorderDeps, type RecorderState } from "./recorder.ts";
import type { AuthorshipEvent, CapturedEvent } from "./eventCapture.ts";

function typed(text: string): CapturedEvent {
  return { type: "insert", source: "keyboard", posFrom: 1, posTo: 1, content: text, metadata: { sessionId: "s1", keystrokeCount: text.length } };
}

function failure(status: number, extra: { message?: string; retryAfter?: string } = {}) {
  return Object.assign(new Error(extra.message ?? `HTTP ${status}`), { status, retryAfter: extra.retryAfter });
}

function setup(state: Partial<RecorderState> = {}) {
  let n = 0;
  const batches: AuthorshipEvent[][] = [];
  const outcomes: Array<Error | null> = [];
  const unloadBatches: AuthorshipEvent[][] = [];
  const waits: number[] = [];
  const warn = vi.fn();
  const deps: RecorderDeps = {
    post: vi.fn(async (events: AuthorshipEvent[]) => {
      batches.push(events);
      const next = outcomes.shift();
      if (next) throw next;
    }),
    sendOnUnload: (events) => {
      unloadBatches.push(events);
      return true;
    },
    newId: () => `e${++n}`,
    now: () => Date.now(),
    random: () => 0,
    sleep: (ms) => {
      waits.push(ms);
      return new Promise((r) => setTimeout(r, ms));
    },
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    warn,
    surfaceVersion: "1.2.3",
  };
  const current: RecorderState = { enabled: true, documentId: "d1", sessionId: "s1", ...state };
  const recorder = new AuthorshipRecorder(deps, () => current);
  return { recorder, batches, outcomes, unloadBatches, waits, warn, current };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("queueing", () => {
  it("sends typing of three characters as one batch of three inserts 5 s after the last", async () => {
    const { recorder, batches } = setup();
    for (const c of "abc") recorder.onEvent(typed(c));
    await vi.advanceTimersByTimeAsync(4_999);
    expect(batches).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(batches).toHaveLength(1);
    expect(batches[0]!.map((e) => [e.type, e.content, e.documentId, e.surface, e.surfaceVersion])).toEqual([
      ["insert", "a", "d1", "web", "1.2.3"],
      ["insert", "b", "d1", "web", "1.2.3"],
      ["insert", "c", "d1", "web", "1.2.3"],
    ]);
    expect(new Set(batches[0]!.map((e) => e.id)).size).toBe(3);
  });

  it("uploads at once when the 25th event is queued; 24 wait for the quiet", async () => {
    const { recorder, batches } = setup();
    for (let i = 0; i < 24; i++) recorder.onEvent(typed("x"));
    await vi.advanceTimersByTimeAsync(0);
    expect(batches).toHaveLength(0);
    recorder.onEvent(typed("y"));
    await vi.advanceTimersByTimeAsync(0);
    expect(batches.map((b) => b.length)).toEqual([25]);
  });

  it("cuts 20,000 characters into 8000, 8000 and 4000 with chunk numbers and their own ids", async () => {
    const { recorder, batches } = setup();
    recorder.onEvent(typed("a".repeat(20_000)));
    await vi.advanceTimersByTimeAsync(5_000);
    const pieces = batches[0]!;
    expect(pieces.map((e) => [e.content!.length, e.metadata.chunk, e.metadata.keystrokeCount])).toEqual([
      [8000, 0, 8000],
      [8000, 1, 8000],
      [4000, 2, 4000],
    ]);
    expect(new Set(pieces.map((e) => e.id)).size).toBe(3);
  });

  it.each([
    { what: "recording is off", state: { enabled: false } },
    { what: "no document is known", state: { documentId: null } },
    { what: "no session is known", state: { sessionId: null } },
  ])("queues nothing when $what", async ({ state }) => {
    const { recorder, batches } = setup(state);
    recorder.onEvent(typed("x"));
    await vi.advanceTimersByTimeAsync(10_000);
    expect(batches).toHaveLength(0);
  });

  it("keeps the document an event was stamped with after a switch", async () => {
    const { recorder, batches, current } = setup();
    recorder.onEvent(typed("a"));
    current.documentId = "d2";
    recorder.onEvent(typed("b"));
    await recorder.flush();
    expect(batches[0]!.map((e) => e.documentId)).toEqual(["d1", "d2"]);
  });
});

describe("retries", () => {
  it("retries a 503 after 500-1000 ms and then succeeds", async () => {
    const { recorder, batches, outcomes, waits, warn } = setup();
    outcomes.push(failure(503));
    recorder.onEvent(typed("a"));
    await vi.advanceTimersByTimeAsync(5_000);
    expect(batches).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(batches).toHaveLength(2);
    expect(waits[0]).toBeGreaterThanOrEqual(500);
    expect(waits[0]).toBeLessThanOrEqual(1000);
    expect(warn).not.toHaveBeenCalled();
  });

  it("drops a batch the server refuses with 400 and still sends the next one", async () => {
    const { recorder, batches, outcomes, warn } = setup();
    outcomes.push(failure(400));
    for (let i = 0; i < 30; i++) recorder.onEvent(typed("x"));
    await recorder.flush();
    expect(batches.map((b) => b.length)).toEqual([25, 5]);
    expect(warn).toHaveBeenCalledWith("[authorship] event batch flush failed — 25 events dropped after 1 attempt(s)");
  });

  it("drops the whole queue after a 401", async () => {
    const { recorder, batches, outcomes } = setup();
    outcomes.push(failure(401));
    for (let i = 0; i < 30; i++) recorder.onEvent(typed("x"));
    await recorder.flush();
    expect(batches.map((b) => b.length)).toEqual([25]);
    expect(recorder.pending).toBe(0);
  });

  it("gives up quietly after five network failures", async () => {
    const { recorder, batches, outcomes, warn } = setup();
    for (let i = 0; i < 5; i++) outcomes.push(failure(0, { message: "Network unreachable" }));
    recorder.onEvent(typed("x"));
    const done = recorder.flush();
    await vi.runAllTimersAsync();
    await done;
    expect(batches).toHaveLength(5);
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([
    { what: "first retry", attempt: 1, random: 0, after: undefined, want: 500 },
    { what: "first retry, top of the range", attempt: 1, random: 1, after: undefined, want: 1000 },
    { what: "fourth retry", attempt: 4, random: 0, after: undefined, want: 4000 },
    { what: "a late attempt is capped", attempt: 6, random: 1, after: undefined, want: 15_000 },
    { what: "Retry-After raises the wait", attempt: 1, random: 0, after: "3", want: 3000 },
    { what: "a Retry-After of 30 s still waits 15 s", attempt: 1, random: 0, after: "30", want: 15_000 },
    { what: "Retry-After as an HTTP date", attempt: 1, random: 0, after: new Date(Date.parse("2026-01-01T00:00:07Z")).toUTCString(), want: 7000 },
  ])("wait: $what", ({ attempt, random, after, want }) => {
    expect(retryWait(attempt, random, after, Date.parse("2026-01-01T00:00:00Z"))).toBe(want);
  });
});

describe("leaving the page", () => {
  it("sends the in-flight batch and the queue through the unload path, in slices of 25", async () => {
    const { recorder, unloadBatches, outcomes } = setup();
    outcomes.push(failure(503));
    for (let i = 0; i < 25; i++) recorder.onEvent(typed("x"));
    await vi.advanceTimersByTimeAsync(0); // the first batch failed and waits for its retry
    for (let i = 0; i < 5; i++) recorder.onEvent(typed("y"));
    recorder.flushOnUnload();
    expect(unloadBatches.map((b) => b.length)).toEqual([25, 5]);
    expect(recorder.pending).toBe(0);
  });
});
