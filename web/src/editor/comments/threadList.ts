// The comments panel's list: threads paired with whether their text is gone, then
// filtered and sorted as the writer chose.

export interface ThreadComment {
  id: string;
  body: string;
  createdAt: string;
}

export interface CommentThread {
  id: string;
  documentId: string;
  status: "open" | "resolved";
  createdAt: string;
  comments: ThreadComment[];
  anchorFrom?: number;
  anchorTo?: number;
}

export type ThreadSort = "document" | "newest" | "oldest" | "active";

export interface ThreadFilters {
  open: boolean;
  resolved: boolean;
  orphaned: boolean;
}

export const DEFAULT_FILTERS: ThreadFilters = { open: true, resolved: true, orphaned: true };

export interface ListedThread {
  thread: CommentThread;
  orphaned: boolean;
  /** Start of the thread's first range in the document; null when orphaned. */
  position: number | null;
}

export function pairThreads(threads: readonly CommentThread[], positions: ReadonlyMap<string, number>): ListedThread[] {
  return threads.map((thread) => {
    const position = positions.get(thread.id);
    return { thread, orphaned: position === undefined, position: position ?? null };
  });
}

export function passesFilters(item: ListedThread, filters: ThreadFilters): boolean {
  const byStatus = item.thread.status === "resolved" ? filters.resolved : filters.open;
  return byStatus && (!item.orphaned || filters.orphaned);
}

export function anyFilterOff(filters: ThreadFilters): boolean {
  return !filters.open || !filters.resolved || !filters.orphaned;
}

function timeOf(iso: string): number {
  const t = Date.parse(iso);
  return Number.isNaN(t) ? 0 : t;
}

function lastActivity(thread: CommentThread): number {
  return Math.max(timeOf(thread.createdAt), ...thread.comments.map((c) => timeOf(c.createdAt)));
}

const byId = (a: ListedThread, b: ListedThread) => (a.thread.id < b.thread.id ? -1 : a.thread.id > b.thread.id ? 1 : 0);

export function sortThreads(items: readonly ListedThread[], sort: ThreadSort): ListedThread[] {
  const list = [...items];
  switch (sort) {
    case "document":
      return list.sort((a, b) => {
        if (a.position !== null && b.position !== null) return a.position - b.position || byId(a, b);
        if (a.position !== null) return -1;
        if (b.position !== null) return 1;
        const created = a.thread.createdAt < b.thread.createdAt ? -1 : a.thread.createdAt > b.thread.createdAt ? 1 : 0;
        return created || byId(a, b);
      });
    case "newest":
      return list.sort((a, b) => timeOf(b.thread.createdAt) - timeOf(a.thread.createdAt) || byId(a, b));
    case "oldest":
      return list.sort((a, b) => timeOf(a.thread.createdAt) - timeOf(b.thread.createdAt) || byId(a, b));
    case "active":
      return list.sort((a, b) => lastActivity(b.thread) - lastActivity(a.thread) || byId(a, b));
  }
}
