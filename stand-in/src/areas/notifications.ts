// Notifications: the list, its mutations, and the live event stream, with controls
// that emit an event, make the next connections close after a delay, or answer 401.
import type http from "node:http";
import { randomUUID } from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate, findUserByEmail } from "./identity.ts";

interface StoredNotification {
  id: string;
  userId: string;
  type: "success" | "warning" | "error" | "info";
  eventType: string;
  category: string;
  priority: "low" | "normal" | "high" | "critical";
  groupKey: string | null;
  title: string;
  body: string;
  actionUrl: string | null;
  metadata: Record<string, unknown>;
  payload: Record<string, unknown>;
  actions?: unknown[];
  isRead: boolean;
  archived: boolean;
  snoozedUntil: number | null;
  createdAt: string;
  /** Order of arrival: events of the same millisecond still page in a stable order. */
  seq: number;
}

interface StreamRule {
  /** Connections answered with this status instead of a stream. */
  status?: number;
  /** Open streams end after this many milliseconds. */
  closeAfterMs?: number;
  /** How many connections the rule applies to (then it is gone). */
  count: number;
}

interface NotificationState {
  items: StoredNotification[];
  nextSeq: number;
  rules: StreamRule[];
  connections: number;
}

const open = new WeakMap<StandIn, Map<string, Set<http.ServerResponse>>>();

function state(app: StandIn): NotificationState {
  return app.store<NotificationState>("notifications", () => ({ items: [], nextSeq: 1, rules: [], connections: 0 }));
}

function readers(app: StandIn, userId: string): Set<http.ServerResponse> {
  let byUser = open.get(app);
  if (!byUser) open.set(app, (byUser = new Map()));
  let set = byUser.get(userId);
  if (!set) byUser.set(userId, (set = new Set()));
  return set;
}

function visible(n: StoredNotification): boolean {
  return !n.archived && (n.snoozedUntil === null || n.snoozedUntil <= Date.now());
}

function wire(n: StoredNotification) {
  const { userId: _u, archived: _a, snoozedUntil: _s, seq: _q, ...rest } = n;
  return rest;
}

/** Newest first. */
type Position = Pick<StoredNotification, "createdAt" | "seq">;
const newestFirst = (a: Position, b: Position) => (a.createdAt === b.createdAt ? b.seq - a.seq : a.createdAt < b.createdAt ? 1 : -1);

/** A page's cursor names the last item it holds; the next page starts after it, so new events do not shift it. */
const cursorOf = (n: StoredNotification) => Buffer.from(JSON.stringify([n.createdAt, n.seq])).toString("base64url");

function readCursor(cursor: string): Position | null {
  try {
    const value: unknown = JSON.parse(Buffer.from(cursor, "base64url").toString("utf8"));
    if (Array.isArray(value) && typeof value[0] === "string" && typeof value[1] === "number") return { createdAt: value[0], seq: value[1] };
  } catch {
    // An unreadable cursor is refused below.
  }
  return null;
}

function unreadCount(app: StandIn, userId: string): number {
  return state(app).items.filter((n) => n.userId === userId && visible(n) && !n.isRead).length;
}

function mine(ctx: Ctx, userId: string): StoredNotification | null {
  const n = state(ctx.app).items.find((x) => x.id === ctx.params.id && x.userId === userId);
  if (!n) ctx.fail(404, "NOT_FOUND", "No such notification");
  return n ?? null;
}

export function registerNotifications(app: StandIn): void {
  app.onReset(() => {
    for (const byUser of open.get(app)?.values() ?? []) for (const res of byUser) res.destroy();
    open.delete(app);
  });

  app.route("GET", "/v1/notifications", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const limit = Math.min(100, Math.max(1, Number(ctx.url.searchParams.get("limit") ?? 20) || 20));
    const unreadOnly = ctx.url.searchParams.get("unreadOnly") === "true";
    const cursorText = ctx.url.searchParams.get("cursor");
    const after = cursorText ? readCursor(cursorText) : null;
    if (cursorText && !after) return ctx.fail(400, "VALIDATION_ERROR", "cursor is not one this server gave");
    const items = state(app)
      .items.filter((n) => n.userId === user.profile.id && visible(n) && (!unreadOnly || !n.isRead))
      .filter((n) => !after || newestFirst(n, after) > 0)
      .sort(newestFirst);
    const page = items.slice(0, limit);
    const nextCursor = items.length > limit ? cursorOf(page[page.length - 1]!) : null;
    ctx.ok({ items: page.map(wire), unreadCount: unreadCount(app, user.profile.id), nextCursor });
  });

  app.route("PATCH", "/v1/notifications/read-all", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    for (const n of state(app).items) if (n.userId === user.profile.id) n.isRead = true;
    ctx.ok({ unreadCount: 0 });
  });

  app.route("PATCH", "/v1/notifications/:id", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const n = mine(ctx, user.profile.id);
    if (!n) return;
    const isRead = (ctx.body as { isRead?: unknown } | undefined)?.isRead;
    if (typeof isRead !== "boolean") return ctx.fail(400, "VALIDATION_ERROR", "isRead must be a boolean");
    n.isRead = isRead;
    ctx.ok(wire(n));
  });

  app.route("POST", "/v1/notifications/:id/archive", (ctx) => {
    const user = authenticate(ctx);
    const n = user && mine(ctx, user.profile.id);
    if (!n) return;
    n.archived = true;
    ctx.ok({ archived: true });
  });

  app.route("POST", "/v1/notifications/:id/snooze", (ctx) => {
    const user = authenticate(ctx);
    const n = user && mine(ctx, user.profile.id);
    if (!n) return;
    const untilMs = (ctx.body as { untilMs?: unknown } | undefined)?.untilMs;
    if (typeof untilMs !== "number" || !Number.isFinite(untilMs)) return ctx.fail(400, "VALIDATION_ERROR", "untilMs must be a number");
    n.snoozedUntil = untilMs;
    ctx.ok({ snoozedUntil: untilMs });
  });

  app.route("DELETE", "/v1/notifications/:id", (ctx) => {
    const user = authenticate(ctx);
    const n = user && mine(ctx, user.profile.id);
    if (!n) return;
    state(app).items = state(app).items.filter((x) => x !== n);
    ctx.ok({ deleted: true });
  });

  app.route("POST", "/v1/notifications/:id/action", (ctx) => {
    const user = authenticate(ctx);
    const n = user && mine(ctx, user.profile.id);
    if (!n) return;
    const actionId = (ctx.body as { actionId?: unknown } | undefined)?.actionId;
    if (typeof actionId !== "string" || actionId === "") return ctx.fail(400, "VALIDATION_ERROR", "actionId is required");
    ctx.ok({ actionId, done: true });
  });

  app.route("GET", "/v1/notifications/stream", (ctx) => {
    const s = state(app);
    s.connections += 1;
    const rule = s.rules[0];
    if (rule) {
      rule.count -= 1;
      if (rule.count <= 0) s.rules.shift();
    }
    if (rule?.status) return ctx.fail(rule.status, rule.status === 401 ? "UNAUTHORIZED" : `HTTP_${rule.status}`, "Stream refused");
    const user = authenticate(ctx);
    if (!user) return;
    ctx.res.writeHead(200, { "content-type": "text/event-stream; charset=utf-8", "cache-control": "no-store", connection: "keep-alive" });
    ctx.res.flushHeaders();
    ctx.res.write(": connected\n\n");
    const set = readers(app, user.profile.id);
    set.add(ctx.res);
    ctx.res.on("close", () => set.delete(ctx.res));
    if (rule?.closeAfterMs !== undefined) setTimeout(() => ctx.res.end(), rule.closeAfterMs);
  });

  // ---- test controls

  /** Adds a notification for a user and pushes it to the user's open streams. */
  app.route("POST", "/__control/notifications/emit", (ctx) => {
    const b = (ctx.body ?? {}) as Record<string, unknown>;
    const user = typeof b.email === "string" ? findUserByEmail(app, b.email) : null;
    if (!user) return ctx.send(400, { error: "the e-mail of a known user is required" });
    const priority = (["low", "normal", "high", "critical"] as const).find((p) => p === b.priority) ?? "normal";
    const payload = typeof b.payload === "object" && b.payload !== null ? (b.payload as Record<string, unknown>) : {};
    const existing = typeof b.id === "string" ? state(app).items.find((n) => n.id === b.id) : undefined;
    const n: StoredNotification = {
      id: typeof b.id === "string" ? b.id : randomUUID(),
      userId: user.profile.id,
      type: priority === "high" ? "warning" : "info",
      eventType: typeof b.eventType === "string" ? b.eventType : "system.notice",
      category: typeof b.category === "string" ? b.category : "system",
      priority,
      groupKey: typeof b.groupKey === "string" ? b.groupKey : null,
      title: typeof b.title === "string" ? b.title : "Notice",
      body: typeof b.body === "string" ? b.body : "",
      actionUrl: typeof payload.actionUrl === "string" ? payload.actionUrl : null,
      metadata: payload,
      payload,
      ...(Array.isArray(b.actions) ? { actions: b.actions } : {}),
      isRead: false,
      archived: false,
      snoozedUntil: null,
      createdAt: new Date().toISOString(),
      seq: existing?.seq ?? state(app).nextSeq++,
    };
    if (existing) Object.assign(existing, n);
    else state(app).items.push(n);
    const delivery = existing ? "grouped" : "created";
    const frame = {
      notification: { ...wire(n), delivery, payload },
      unreadCount: unreadCount(app, user.profile.id),
    };
    const text = `data: ${JSON.stringify(frame)}\n\n`;
    const set = readers(app, user.profile.id);
    for (const res of set) res.write(text);
    ctx.send(200, { id: n.id, delivered: set.size });
  });

  /** The next `count` stream connections answer `status`, or end after `closeAfterMs`. */
  app.route("POST", "/__control/notifications/stream", (ctx) => {
    const b = (ctx.body ?? {}) as Record<string, unknown>;
    const count = typeof b.count === "number" && b.count > 0 ? b.count : 1;
    const rule: StreamRule = { count };
    if (typeof b.status === "number") rule.status = b.status;
    if (typeof b.closeAfterMs === "number") rule.closeAfterMs = b.closeAfterMs;
    state(app).rules.push(rule);
    ctx.send(200, { ok: true });
  });

  app.route("GET", "/__control/notifications/stream", (ctx) => {
    let streaming = 0;
    for (const set of openReadersOf(app)) streaming += set.size;
    ctx.send(200, { connections: state(app).connections, open: streaming });
  });
}

function openReadersOf(app: StandIn): Iterable<Set<http.ServerResponse>> {
  return open.get(app)?.values() ?? [];
}
