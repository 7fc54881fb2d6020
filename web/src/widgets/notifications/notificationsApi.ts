// The notification list and its calls, and how a stream event changes the cached list.
import { z } from "zod";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";

const paths = apiEndpoints.notifications;

const record = z
  .unknown()
  .optional()
  .transform((v): Record<string, unknown> => (typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {}));
const text = z.string().nullable().optional().catch(null).transform((v) => v ?? null);

const actionSchema = z
  .object({
    id: z.string(),
    label: z.string(),
    style: z.string().nullable().optional().catch(null),
    kind: z.enum(["link", "api"]).optional().catch(undefined),
    url: text,
    actionId: text,
  })
  .transform((a) => ({ ...a, kind: a.kind ?? (a.url ? "link" : "api") }));

export type NotificationAction = z.output<typeof actionSchema>;

const actions = z
  .array(z.unknown())
  .optional()
  .catch([])
  .transform((list) => (list ?? []).flatMap((a) => {
    const parsed = actionSchema.safeParse(a);
    return parsed.success ? [parsed.data] : [];
  }));

export const notificationSchema = z.object({
  id: z.string(),
  type: z.enum(["success", "warning", "error", "info"]).catch("info"),
  eventType: z.string().catch(""),
  category: z.string().catch(""),
  priority: z.string().catch("normal"),
  groupKey: text,
  title: z.string().catch(""),
  body: z.string().catch(""),
  actionUrl: text,
  metadata: record,
  payload: record,
  actions,
  isRead: z.boolean().catch(false),
  createdAt: z.string().catch(""),
});

export type NotificationItem = z.output<typeof notificationSchema>;

export interface NotificationList {
  items: NotificationItem[];
  unreadCount: number;
  /** Where the next, older page starts; null when this page is the last. */
  nextCursor: string | null;
}

export const notificationListKey = queryKeys.notifications.list(false);
const PAGE_SIZE = 20;

export async function fetchNotifications(signal?: AbortSignal, cursor?: string): Promise<NotificationList> {
  const { data } = await apiClient.get<Envelope<{ items?: unknown[]; unreadCount?: unknown; nextCursor?: unknown }>>(paths.root, {
    params: { limit: PAGE_SIZE, ...(cursor ? { cursor } : {}) },
    signal,
    timeout: 10_000,
  });
  const items = (data.data?.items ?? []).flatMap((item) => {
    const parsed = notificationSchema.safeParse(item);
    return parsed.success ? [parsed.data] : [];
  });
  const unread = data.data?.unreadCount;
  const next = data.data?.nextCursor;
  return {
    items,
    unreadCount: typeof unread === "number" ? unread : items.filter((i) => !i.isRead).length,
    nextCursor: typeof next === "string" && next !== "" ? next : null,
  };
}

// ---- older pages ---------------------------------------------------------------------
// The first page stays the cached, refreshed list; what the writer loads beyond it is
// kept apart. New events push items off the first page, so loading older pages also
// keeps what the first page held: nothing between the two drops out of sight.

export interface OlderPages {
  items: NotificationItem[];
  /** Where the page after these starts; null when the oldest was reached. */
  cursor: string | null;
}

/** The cursor of the next older page, or null when there is none. */
export function olderCursor(first: NotificationList, older: OlderPages | null): string | null {
  return older ? older.cursor : first.nextCursor;
}

/** The older pages after one more was loaded, given the first page as it was then. */
export function addOlderPage(older: OlderPages | null, first: readonly NotificationItem[], page: NotificationList): OlderPages {
  const kept = new Map<string, NotificationItem>();
  for (const item of [...(older?.items ?? []), ...first, ...page.items]) if (!kept.has(item.id)) kept.set(item.id, item);
  return { items: [...kept.values()], cursor: page.nextCursor };
}

/** What the bell lists: the first page, then the older items it does not hold, newest first. */
export function withOlder(first: readonly NotificationItem[], older: OlderPages | null): NotificationItem[] {
  if (!older) return [...first];
  const onFirst = new Set(first.map((i) => i.id));
  const rest = older.items.filter((i) => !onFirst.has(i.id)).sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
  return [...first, ...rest];
}

/**
 * Whether an event pushed an item off a first page that knew of nothing older: that
 * page has no cursor to the item it lost, so it must be read again to offer it.
 */
export function lostOlderItem(before: NotificationList, after: NotificationList): boolean {
  if (before.nextCursor !== null) return false;
  const kept = new Set(after.items.map((i) => i.id));
  return before.items.some((i) => !kept.has(i.id));
}

/** The older items after a change the server accepted: read, all read, or gone (archived, snoozed). */
export function changeOlder(older: OlderPages | null, change: { read: string } | { gone: string } | "all_read"): OlderPages | null {
  if (!older) return older;
  if (change === "all_read") return { ...older, items: older.items.map((i) => ({ ...i, isRead: true })) };
  if ("read" in change) return { ...older, items: older.items.map((i) => (i.id === change.read ? { ...i, isRead: true } : i)) };
  return { ...older, items: older.items.filter((i) => i.id !== change.gone) };
}

export const markRead = (id: string) => apiClient.patch(paths.item(id), { isRead: true });
export const markAllRead = () => apiClient.patch(paths.readAll);
export const archiveNotification = (id: string) => apiClient.post(paths.archive(id));
export const snoozeNotification = (id: string, untilMs: number) => apiClient.post(paths.snooze(id), { untilMs });
export const runNotificationAction = (id: string, actionId: string) => apiClient.post(paths.action(id), { actionId });

export function isMention(item: Pick<NotificationItem, "category" | "eventType">): boolean {
  return item.category === "share" || item.category === "referral" || item.eventType.startsWith("share.") || item.eventType.startsWith("referral.");
}

const streamEventSchema = z.object({
  notification: z.object({
    id: z.string(),
    title: z.string().catch(""),
    body: z.string().catch(""),
    priority: z.string().catch("normal"),
    delivery: z.enum(["created", "grouped"]).catch("created"),
    eventType: z.string().catch(""),
    category: z.string().catch(""),
    groupKey: text,
    payload: record,
    actions,
    createdAt: z.string().catch(() => new Date().toISOString()),
  }),
  unreadCount: z.number(),
});

export type NotificationStreamEvent = z.output<typeof streamEventSchema>;

/** A stream frame as an event, or null for frames without a notification or a numeric unread count. */
export function parseStreamEvent(value: unknown): NotificationStreamEvent | null {
  const parsed = streamEventSchema.safeParse(value);
  return parsed.success ? parsed.data : null;
}

/** The list after an event: a grouped one replaces its item in place, others go first. */
export function applyStreamEvent(list: NotificationList, event: NotificationStreamEvent): NotificationList {
  const n = event.notification;
  const actionUrl = typeof n.payload.actionUrl === "string" ? n.payload.actionUrl : null;
  const item: NotificationItem = {
    id: n.id,
    type: n.priority === "high" ? "warning" : "info",
    eventType: n.eventType,
    category: n.category,
    priority: n.priority,
    groupKey: n.groupKey,
    title: n.title,
    body: n.body,
    actionUrl,
    metadata: n.payload,
    payload: n.payload,
    actions: n.actions,
    isRead: false,
    createdAt: n.createdAt,
  };
  const at = list.items.findIndex((i) => i.id === n.id);
  let items: NotificationItem[];
  if (n.delivery === "grouped" && at >= 0) {
    items = list.items.map((i, index) => (index === at ? item : i));
  } else {
    // A page holds 20: cutting to the previous length would drop an unread item from a short list.
    const cap = Math.max(list.items.length, PAGE_SIZE);
    items = [item, ...list.items.filter((i) => i.id !== n.id)].slice(0, cap);
  }
  return { ...list, items, unreadCount: event.unreadCount };
}
