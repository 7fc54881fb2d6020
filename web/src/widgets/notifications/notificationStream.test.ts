import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { allowedNotificationLink } from "./allowedLink.ts";
import { CIRCUIT_KEY, createNotificationStream, type NotificationStreamDeps, type StreamConnection } from "./notificationStream.ts";
import { addOlderPage, applyStreamEvent, changeOlder, lostOlderItem, olderCursor, parseStreamEvent, withOlder, type NotificationItem, type NotificationList } from "./notificationsApi.ts";

/** A stream answer that stays open `openMs`, then ends; optional frames sent at once. */
function streamAnswer(openMs: number, frames: string[] = []): Response {
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const f of frames) controller.enqueue(new TextEncoder().encode(f));
      setTimeout(() => controller.close(), openMs);
    },
  });
  return new Response(body, { status: 200, headers: { "content-type": "text/event-stream" } });
}

function harness(answers: Array<() => StreamConnection>) {
  const connects: number[] = [];
  const reports: string[] = [];
  const events: unknown[] = [];
  let online = true;
  const deps: NotificationStreamDeps = {
    async connect() {
      connects.push(Date.now());
      const next = answers.length > 1 ? answers.shift()! : answers[0]!;
      return next();
    },
    onEvent: (e) => events.push(e.data),
    now: () => Date.now(),
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    storage: sessionStorage,
    isOnline: () => online,
    onOnline: () => () => {},
    report: (m) => reports.push(m),
  };
  return { deps, connects, reports, events, setOnline: (v: boolean) => (online = v) };
}

const ok = (openMs: number, frames?: string[]) => (): StreamConnection => ({ response: streamAnswer(openMs, frames), refreshFailed: false, retriedAfterRefresh: false });
const rejected = (refreshFailed: boolean) => (): StreamConnection => ({
  response: new Response(null, { status: 401 }),
  refreshFailed,
  retriedAfterRefresh: !refreshFailed,
});

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2026-05-01T10:00:00Z") });
  sessionStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe("notification stream reconnects", () => {
  it("ten short connections open the circuit for 5 minutes, and a reload keeps it closed until then", async () => {
    const h = harness([ok(100)]);
    const stream = createNotificationStream(h.deps);
    stream.start();
    // Delays 1, 2, 4, 8, 16, 30, 30, 30, 30 s between ten short connections.
    await vi.advanceTimersByTimeAsync(200_000);
    expect(h.connects).toHaveLength(10);
    const until = Number(sessionStorage.getItem(CIRCUIT_KEY));
    expect(until - Date.now()).toBeGreaterThan(60_000);
    stream.stop();

    // The page reloads: a new stream waits for the stored time.
    const again = harness([ok(10_000)]);
    const reloaded = createNotificationStream(again.deps);
    reloaded.start();
    await vi.advanceTimersByTimeAsync(until - Date.now() - 1000);
    expect(again.connects).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1500);
    expect(again.connects).toHaveLength(1);
    expect(sessionStorage.getItem(CIRCUIT_KEY)).toBeNull();
    reloaded.stop();
  });

  it("a connection open for 6 s and then dropped retries after 1 s", async () => {
    const h = harness([ok(100), ok(100), ok(6000), ok(60_000)]);
    const stream = createNotificationStream(h.deps);
    stream.start();
    await vi.advanceTimersByTimeAsync(100 + 1000 + 100 + 2000 + 6000);
    expect(h.connects).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(999);
    expect(h.connects).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(2);
    expect(h.connects).toHaveLength(4);
    stream.stop();
  });

  it.each([
    [true, "refresh_failed", "notifications/stream failed (401 — session refresh failed)"],
    [false, "rejected_after_refresh", "notifications/stream failed (401 after refresh)"],
  ] as const)("an unfixable 401 stops it for good (refresh failed: %s)", async (refreshFailed, reason, message) => {
    const h = harness([rejected(refreshFailed)]);
    const stream = createNotificationStream(h.deps);
    stream.start();
    await vi.advanceTimersByTimeAsync(600_000);
    expect(h.connects).toHaveLength(1);
    expect(stream.stoppedFor).toBe(reason);
    expect(h.reports).toEqual([message]);
  });

  it("an event resets the failures; a failed answer is reported with its status", async () => {
    const frame = `data: ${JSON.stringify({ notification: { id: "n1" }, unreadCount: 1 })}\n\n`;
    const h = harness([() => ({ response: new Response("no", { status: 503 }), refreshFailed: false, retriedAfterRefresh: false }), ok(100, [frame]), ok(100)]);
    const stream = createNotificationStream(h.deps);
    stream.start();
    await vi.advanceTimersByTimeAsync(1000 + 150);
    expect(h.reports).toEqual(["notifications/stream failed (503)"]);
    expect(h.events).toHaveLength(1);
    // After the event the delay is back to 1 s, not 4 s.
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.connects).toHaveLength(3);
    stream.stop();
  });

  it("a page hidden for 5 minutes closes the stream; showing it reconnects at once", async () => {
    const h = harness([ok(3_600_000)]);
    const stream = createNotificationStream(h.deps);
    stream.start();
    await vi.advanceTimersByTimeAsync(10);
    stream.setHidden(true);
    await vi.advanceTimersByTimeAsync(300_000);
    expect(h.connects).toHaveLength(1);
    stream.setHidden(false);
    await vi.advanceTimersByTimeAsync(10);
    expect(h.connects).toHaveLength(2);
    stream.stop();
  });
});

describe("allowed notification links", () => {
  it.each([
    ["/documents/1", "path"],
    ["/\\evil.example", null],
    ["//evil.example/x", null],
    ["/a\u0000b", null],
    ["https://kestro.ai/pricing", "url"],
    ["https://docs.kestro.ai/a", "url"],
    ["https://app.vellumo.ai/documents", "url"],
    ["https://kestro.ai.evil.example/", null],
    ["https://evilkestro.ai/", null],
    ["https://kestro.ai@evil.example/", null],
    ["http://kestro.ai/", null],
    ["javascript:alert(1)", null],
    ["documents/1", null],
    ["", null],
  ])("%j -> %s", (value, kind) => {
    expect(allowedNotificationLink(value)?.kind ?? null).toBe(kind);
  });
});

const notification = (id: string, over: Partial<NotificationItem> = {}): NotificationItem => ({
  id,
  type: "info",
  eventType: "x",
  category: "system",
  priority: "normal",
  groupKey: null,
  title: id,
  body: "",
  actionUrl: null,
  metadata: {},
  payload: {},
  actions: [],
  isRead: false,
  createdAt: "2026-01-01T00:00:00Z",
  ...over,
});

describe("stream events in the cached list", () => {
  const item = (id: string) => notification(id, { isRead: true });
  const list: NotificationList = { items: [item("a"), item("b"), item("c")], unreadCount: 0, nextCursor: null };
  const event = (id: string, delivery: string) =>
    parseStreamEvent({ notification: { id, title: `new ${id}`, delivery, priority: "high", payload: { actionUrl: "/x", _groupCount: 2 } }, unreadCount: 4 })!;

  it("a grouped event replaces its item in place; a created one goes first; a short list keeps every item", () => {
    expect(applyStreamEvent(list, event("b", "grouped")).items.map((i) => i.title)).toEqual(["a", "new b", "c"]);
    const created = applyStreamEvent(list, event("z", "created"));
    expect(created.items.map((i) => i.id)).toEqual(["z", "a", "b", "c"]);
    const full: NotificationList = { items: Array.from({ length: 20 }, (_, i) => item(`n${i}`)), unreadCount: 0, nextCursor: "c1" };
    expect(applyStreamEvent(full, event("z", "created"))).toMatchObject({ nextCursor: "c1" });
    expect(applyStreamEvent(full, event("z", "created")).items.map((i) => i.id)).toEqual(["z", ...full.items.slice(0, 19).map((i) => i.id)]);
    expect(created.items[0]).toMatchObject({ type: "warning", actionUrl: "/x", isRead: false });
    expect(created.unreadCount).toBe(4);
    expect(applyStreamEvent(list, event("c", "created")).items.map((i) => i.id)).toEqual(["c", "a", "b"]);
  });

  it("ignores frames without a notification or a numeric unread count", () => {
    expect(parseStreamEvent({ unreadCount: 1 })).toBeNull();
    expect(parseStreamEvent({ notification: { id: "x" }, unreadCount: "1" })).toBeNull();
  });
});

describe("older notifications", () => {
  // n1 is the newest; minutes count back from noon.
  const at = (n: number) => new Date(Date.UTC(2026, 0, 1, 12, 0) - n * 60_000).toISOString();
  const item = (id: string, n: number) => notification(id, { createdAt: at(n) });
  const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => item(`n${from + i}`, from + i));

  it("keeps every item in sight when new events push the first page on after older ones were loaded", () => {
    const first: NotificationList = { items: range(1, 20), unreadCount: 25, nextCursor: "after-n20" };
    expect(olderCursor(first, null)).toBe("after-n20");
    const older = addOlderPage(null, first.items, { items: range(21, 25), unreadCount: 25, nextCursor: null });
    expect(olderCursor(first, older)).toBeNull();
    // Two events arrive; the refreshed first page no longer holds n19 and n20.
    const refreshed = [item("new1", -2), item("new2", -1), ...range(1, 18)];
    const shown = withOlder(refreshed, older).map((i) => i.id);
    expect(shown).toEqual(["new1", "new2", ...range(1, 25).map((i) => i.id)]);
    expect(new Set(shown).size).toBe(shown.length);
  });

  it("reads the first page again when an event pushes off an item it has no cursor to", () => {
    const full: NotificationList = { items: range(1, 20), unreadCount: 20, nextCursor: null };
    const event = parseStreamEvent({ notification: { id: "new", title: "new" }, unreadCount: 21 })!;
    expect(lostOlderItem(full, applyStreamEvent(full, event))).toBe(true);
    // With a cursor the lost item is still reached through it; a short page loses nothing.
    const paged = { ...full, nextCursor: "after-n20" };
    expect(lostOlderItem(paged, applyStreamEvent(paged, event))).toBe(false);
    const short = { ...full, items: range(1, 5) };
    expect(lostOlderItem(short, applyStreamEvent(short, event))).toBe(false);
  });

  it("follows what the writer does to an older item", () => {
    const older = addOlderPage(null, [], { items: range(21, 23), unreadCount: 3, nextCursor: "more" });
    const read = changeOlder(older, { read: "n22" })!;
    expect(read.items.map((i) => i.isRead)).toEqual([false, true, false]);
    expect(changeOlder(read, { gone: "n21" })!.items.map((i) => i.id)).toEqual(["n22", "n23"]);
    expect(changeOlder(read, "all_read")!.items.every((i) => i.isRead)).toBe(true);
    expect(changeOlder(read, "all_read")!.cursor).toBe("more");
  });
});
