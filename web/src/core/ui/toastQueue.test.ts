import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createToastQueue, type Toast, type ToastInput } from "./toastQueue.ts";

let queue: Toast[];
let toasts: ReturnType<typeof createToastQueue>;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-01-01T00:00:00Z"));
  queue = [];
  toasts = createToastQueue({ get: () => queue, set: (next) => (queue = next) });
});
afterEach(() => vi.useRealTimers());

const info = (title: string, extra: Partial<ToastInput> = {}): ToastInput => ({ type: "info", title, ...extra });

describe("toast queue", () => {
  it.each([
    ["an error without a duration", { type: "error" as const }, "high", 8000],
    ["a success", { type: "success" as const }, "normal", 4000],
    ["a low-priority info", { priority: "low" as const }, "low", 4000],
    ["a given duration", { durationMs: 1500 }, "normal", 1500],
  ])("%s gets priority %s and lasts %i ms", (_name, extra, priority, lasts) => {
    const id = toasts.add(info("t", extra));
    expect(queue.map((t) => [t.id, t.priority])).toEqual([[id, priority]]);
    expect(id).toMatch(/^n-\d+-[0-9a-f]+$/);
    vi.advanceTimersByTime(lasts - 1);
    expect(queue).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(queue).toHaveLength(0);
  });

  it("keeps a critical toast until it is removed", () => {
    const id = toasts.add(info("down", { priority: "critical" }))!;
    vi.advanceTimersByTime(10 * 60_000);
    expect(queue).toHaveLength(1);
    toasts.remove(id);
    expect(queue).toHaveLength(0);
  });

  it("drops the fourth low-priority toast within 3 s and shows a fifth after the window", () => {
    const ids = [0, 1, 2, 3].map((i) => {
      vi.advanceTimersByTime(500);
      return toasts.add(info(`low ${i}`, { priority: "low", durationMs: 60_000 }));
    });
    expect(ids.map((id) => id !== null)).toEqual([true, true, true, false]);
    expect(toasts.add(info("normal"))).not.toBeNull();
    vi.advanceTimersByTime(3000);
    expect(toasts.add(info("low later", { priority: "low" }))).not.toBeNull();
    expect(queue.map((t) => t.title)).toEqual(["normal", "low 0", "low 1", "low 2", "low later"]);
  });

  it("sorts by priority, keeps arrival order within one, and caps the queue at 50", () => {
    for (let i = 0; i < 49; i++) toasts.add(info(`normal ${i}`, { durationMs: 60_000 }));
    toasts.add(info("critical", { priority: "critical" }));
    toasts.add(info("error", { type: "error" }));
    expect(queue).toHaveLength(50);
    expect(queue.slice(0, 3).map((t) => t.title)).toEqual(["critical", "error", "normal 0"]);
    // The newest of the lowest priority went, and its timer with it.
    expect(queue.at(-1)!.title).toBe("normal 47");
    expect(toasts.add(info("late normal"))).toBeNull();
    expect(queue).toHaveLength(50);
  });

  it("clears every toast and its timer", () => {
    toasts.add(info("a"));
    toasts.add(info("b", { type: "error" }));
    toasts.clear();
    expect(queue).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });
});
