// The toast queue's rules: priorities, durations, the cap of 50 and the throttle of
// low-priority toasts. Timers live outside the store state; the store only holds the
// records so any surface can render them.
import { randomHex } from "../randomId.ts";

export type ToastType = "success" | "error" | "warning" | "info";
export type ToastPriority = "critical" | "high" | "normal" | "low";

export interface ToastInput {
  type: ToastType;
  title: string;
  message?: string;
  priority?: ToastPriority;
  durationMs?: number;
  action?: { label: string; onClick: () => void };
}

export interface Toast extends ToastInput {
  id: string;
  priority: ToastPriority;
  createdAt: number;
}

export const TOAST_QUEUE_CAP = 50;
export const LOW_PRIORITY_LIMIT = 3;
export const LOW_PRIORITY_WINDOW_MS = 3000;
const RANK: Record<ToastPriority, number> = { critical: 3, high: 2, normal: 1, low: 0 };

export function toastPriority(toast: Pick<ToastInput, "type" | "priority">): ToastPriority {
  return toast.priority ?? (toast.type === "error" ? "high" : "normal");
}

/** How long a toast stays; null for never (critical). */
export function toastDuration(toast: Pick<ToastInput, "durationMs"> & { priority: ToastPriority }): number | null {
  if (toast.priority === "critical") return null;
  if (typeof toast.durationMs === "number" && Number.isFinite(toast.durationMs) && toast.durationMs >= 0) {
    return toast.durationMs;
  }
  return toast.priority === "high" ? 8000 : 4000;
}

function toastId(now: number): string {
  return `n-${now}-${randomHex(4)}`;
}

export function createToastQueue(store: { get: () => Toast[]; set: (queue: Toast[]) => void }) {
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  let recentLow: number[] = [];

  function cancel(id: string) {
    const timer = timers.get(id);
    if (timer !== undefined) clearTimeout(timer);
    timers.delete(id);
  }

  function remove(id: string) {
    cancel(id);
    const queue = store.get();
    if (queue.some((t) => t.id === id)) store.set(queue.filter((t) => t.id !== id));
  }

  return {
    /** Queues a toast; answers its id, or null when it was dropped. */
    add(input: ToastInput): string | null {
      const now = Date.now();
      const priority = toastPriority(input);
      if (priority === "low") {
        recentLow = recentLow.filter((at) => now - at < LOW_PRIORITY_WINDOW_MS);
        if (recentLow.length >= LOW_PRIORITY_LIMIT) return null;
        recentLow.push(now);
      }
      const toast: Toast = { ...input, id: toastId(now), priority, createdAt: now };
      // Array sort is stable: arrival order holds within a priority.
      const sorted = [...store.get(), toast].sort((a, b) => RANK[b.priority] - RANK[a.priority]);
      const kept = sorted.slice(0, TOAST_QUEUE_CAP);
      for (const dropped of sorted.slice(TOAST_QUEUE_CAP)) cancel(dropped.id);
      store.set(kept);
      if (!kept.includes(toast)) return null;
      const duration = toastDuration(toast);
      if (duration !== null) timers.set(toast.id, setTimeout(() => remove(toast.id), duration));
      return toast.id;
    },
    remove,
    clear() {
      for (const id of [...timers.keys()]) cancel(id);
      store.set([]);
    },
  };
}
