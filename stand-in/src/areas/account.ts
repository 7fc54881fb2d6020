// The account's own endpoints: notification preferences, per-user module visibility, search history, the data export, account
// deletion, the signed-in devices (the identity service's real sessions) and personal
// API keys. API keys are kept as a hash and a prefix; the secret exists only in the
// answer that creates it.
import crypto from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate, identityState, sessionIdOf, type IdentityUser } from "./identity.ts";

export const EXPORTS_PER_HOUR = 3;
export const API_KEY_SCOPES = ["translate", "rewrite", "grammar", "cowriter"] as const;
/** The per-user module keys a writer may hide from the editor. */
export const USER_MODULE_KEYS = ["translate", "grammar", "paraphrase", "cowriter", "comments", "knowledge_base"] as const;

const CHANNEL_DEFAULT = { in_app: true, email: true, push: false };
type Channels = typeof CHANNEL_DEFAULT;

interface ApiKeyRecord {
  id: string;
  userId: string;
  name: string;
  prefix: string;
  scopes: string[];
  /** SHA-256 of the secret, hex. */
  hash: string;
  createdAt: string;
}

interface AccountState {
  notificationPrefs: Map<string, { preferences: Record<string, Channels>; emailDigest: "off" | "daily" | "weekly" }>;
  hiddenModules: Map<string, string[]>;
  searchHistory: Map<string, { enabled: boolean; items: Array<{ query: string; at: string }> }>;
  exportsAt: Map<string, number[]>;
  apiKeys: ApiKeyRecord[];
}

function accountState(app: StandIn): AccountState {
  return app.store<AccountState>(
    "account",
    () => ({ notificationPrefs: new Map(), hiddenModules: new Map(), searchHistory: new Map(), exportsAt: new Map(), apiKeys: [] }),
    { keep: true },
  );
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function noContent(ctx: Ctx): void {
  ctx.res.writeHead(204);
  ctx.res.end();
}

/** The modules a user has hidden, as "off", over the plan's answer. */
export function userModuleOverrides(app: StandIn, userId: string): Record<string, "off"> {
  return Object.fromEntries((accountState(app).hiddenModules.get(userId) ?? []).map((key) => [key, "off" as const]));
}

// ---- notification preferences ------------------------------------------------------

function registerNotificationPreferences(app: StandIn): void {
  const prefsOf = (user: IdentityUser) => {
    const all = accountState(app).notificationPrefs;
    let prefs = all.get(user.profile.id);
    if (!prefs) {
      prefs = { preferences: {}, emailDigest: "weekly" };
      all.set(user.profile.id, prefs);
    }
    return prefs;
  };

  app.route("GET", "/v1/notification-preferences", (ctx) => {
    const user = authenticate(ctx);
    if (user) ctx.ok(prefsOf(user));
  });

  app.route("PUT", "/v1/notification-preferences", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = ctx.body;
    if (!isRecord(body)) return ctx.fail(400, "VALIDATION_ERROR", "The body must be an object.");
    const digest = body.emailDigest;
    if (digest !== undefined && digest !== "off" && digest !== "daily" && digest !== "weekly") {
      return ctx.fail(400, "VALIDATION_ERROR", "emailDigest must be off, daily or weekly.");
    }
    if (body.preferences !== undefined && !isRecord(body.preferences)) {
      return ctx.fail(400, "VALIDATION_ERROR", "preferences must map events to channels.");
    }
    const changes = (body.preferences ?? {}) as Record<string, unknown>;
    for (const [event, channels] of Object.entries(changes)) {
      if (!isRecord(channels) || Object.entries(channels).some(([k, v]) => !(k in CHANNEL_DEFAULT) || typeof v !== "boolean")) {
        return ctx.fail(400, "VALIDATION_ERROR", `Channels of ${event} must be in_app, email or push booleans.`);
      }
    }
    const prefs = prefsOf(user);
    for (const [event, channels] of Object.entries(changes)) {
      prefs.preferences[event] = { ...CHANNEL_DEFAULT, ...prefs.preferences[event], ...(channels as Partial<Channels>) };
    }
    if (digest !== undefined) prefs.emailDigest = digest;
    ctx.ok(prefs);
  });
}

// ---- per-user modules and search history --------------------------------------------

function registerModulesAndHistory(app: StandIn): void {
  const visibility = (userId: string) => {
    const hidden = accountState(app).hiddenModules.get(userId) ?? [];
    return Object.fromEntries(USER_MODULE_KEYS.map((key) => [key, hidden.includes(key) ? "off" : "on"]));
  };

  app.route("GET", "/v1/config/modules/me", (ctx) => {
    const user = authenticate(ctx);
    if (user) ctx.ok(visibility(user.profile.id));
  });

  app.route("PATCH", "/v1/config/modules/me", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = isRecord(ctx.body) ? ctx.body : {};
    const key = body.moduleKey;
    if (typeof key !== "string" || !(USER_MODULE_KEYS as readonly string[]).includes(key) || typeof body.hidden !== "boolean") {
      return ctx.fail(400, "VALIDATION_ERROR", `moduleKey must be one of ${USER_MODULE_KEYS.join(", ")} and hidden a boolean.`);
    }
    const all = accountState(app).hiddenModules;
    const hidden = new Set(all.get(user.profile.id) ?? []);
    if (body.hidden) hidden.add(key);
    else hidden.delete(key);
    all.set(user.profile.id, [...hidden]);
    ctx.ok(visibility(user.profile.id));
  });

  const historyOf = (userId: string) => {
    const all = accountState(app).searchHistory;
    let history = all.get(userId);
    if (!history) {
      history = { enabled: true, items: [] };
      all.set(userId, history);
    }
    return history;
  };

  app.route("GET", "/v1/search/history", (ctx) => {
    const user = authenticate(ctx);
    if (user) ctx.ok(historyOf(user.profile.id));
  });

  app.route("PATCH", "/v1/search/history/preference", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const enabled = isRecord(ctx.body) ? ctx.body.enabled : undefined;
    if (typeof enabled !== "boolean") return ctx.fail(400, "VALIDATION_ERROR", "enabled must be true or false.");
    const history = historyOf(user.profile.id);
    history.enabled = enabled;
    // Turning history off deletes it.
    if (!enabled) history.items = [];
    ctx.ok(history);
  });
}

// ---- export and deletion ----------------------------------------------------------------

function registerExportAndDeletion(app: StandIn): void {
  app.route("GET", "/v1/me/export", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const state = accountState(app);
    const hourAgo = Date.now() - 3600_000;
    const recent = (state.exportsAt.get(user.profile.id) ?? []).filter((at) => at > hourAgo);
    if (recent.length >= EXPORTS_PER_HOUR) {
      return ctx.fail(429, "RATE_LIMITED", `Limited to ${EXPORTS_PER_HOUR} exports per hour.`, undefined, { "Retry-After": "3600" });
    }
    state.exportsAt.set(user.profile.id, [...recent, Date.now()]);
    const body = JSON.stringify(
      {
        exportedAt: new Date().toISOString(),
        profile: user.profile,
        notificationPreferences: state.notificationPrefs.get(user.profile.id) ?? null,
        apiKeys: state.apiKeys.filter((k) => k.userId === user.profile.id).map(({ id, name, prefix, scopes, createdAt }) => ({ id, name, prefix, scopes, createdAt })),
      },
      null,
      2,
    );
    ctx.res.writeHead(200, {
      "content-type": "application/json; charset=utf-8",
      "content-disposition": `attachment; filename="kestro-data-export-${user.profile.id}.json"`,
      "cache-control": "no-store",
    });
    ctx.res.end(body);
  });

  app.route("DELETE", "/v1/me/account", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const identity = identityState(app);
    user.closed = true;
    for (const session of identity.sessions.values()) {
      if (session.userId === user.profile.id && !session.revoked) {
        session.revoked = true;
        session.revokedAt = Date.now();
      }
    }
    for (const record of identity.refreshTokens.values()) if (record.userId === user.profile.id) record.revoked = true;
    noContent(ctx);
  });
}

// ---- device sessions ----------------------------------------------------------------

function registerSessions(app: StandIn): void {
  /** The caller's own session: the refresh token's when it sends one, else the bearer's. */
  const currentSessionId = (ctx: Ctx): string | null => {
    const refresh = ctx.req.headers["x-refresh-token"];
    const record = typeof refresh === "string" ? identityState(app).refreshTokens.get(refresh) : undefined;
    return record?.sessionId ?? sessionIdOf(app, ctx.bearer);
  };

  app.route("GET", "/v1/auth/sessions", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const current = currentSessionId(ctx);
    const list = [...identityState(app).sessions.entries()]
      .filter(([, s]) => s.userId === user.profile.id)
      .map(([id, s]) => ({
        id,
        deviceLabel: s.deviceLabel,
        ipLast: s.ipLast,
        countryFirst: null,
        lastUsedAt: new Date(s.lastUsedAt).toISOString(),
        createdAt: new Date(s.createdAt).toISOString(),
        isCurrent: id === current,
        revokedAt: s.revoked ? new Date(s.revokedAt ?? s.lastUsedAt).toISOString() : null,
      }))
      .sort((a, b) => b.lastUsedAt.localeCompare(a.lastUsedAt));
    ctx.ok(list);
  });

  const revoke = (userId: string, sessionId: string) => {
    const identity = identityState(app);
    const session = identity.sessions.get(sessionId);
    if (!session || session.userId !== userId) return false;
    session.revoked = true;
    session.revokedAt ??= Date.now();
    for (const record of identity.refreshTokens.values()) if (record.sessionId === sessionId) record.revoked = true;
    return true;
  };

  app.route("POST", "/v1/auth/sessions/:id/revoke", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    if (ctx.params.id === currentSessionId(ctx)) return ctx.fail(400, "CURRENT_SESSION", "Use sign out to end this device's session.");
    if (!revoke(user.profile.id, ctx.params.id!)) return ctx.fail(404, "NOT_FOUND", "No such session.");
    noContent(ctx);
  });

  app.route("DELETE", "/v1/auth/sessions", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const current = currentSessionId(ctx);
    for (const [id, session] of identityState(app).sessions) {
      if (session.userId === user.profile.id && id !== current && !session.revoked) revoke(user.profile.id, id);
    }
    noContent(ctx);
  });
}

// ---- API keys ---------------------------------------------------------------------------

const sha256 = (text: string) => crypto.createHash("sha256").update(text).digest("hex");

/** The user an API key belongs to, for routes that take keys; null for an unknown or deleted key. */
export function userIdOfApiKey(app: StandIn, secret: string): string | null {
  const hash = sha256(secret);
  return accountState(app).apiKeys.find((k) => k.hash === hash)?.userId ?? null;
}

function registerApiKeys(app: StandIn): void {
  const view = ({ id, name, prefix, scopes, createdAt }: ApiKeyRecord) => ({ id, name, prefix, scopes, createdAt });

  app.route("GET", "/v1/api-keys", (ctx) => {
    const user = authenticate(ctx);
    if (user) ctx.ok(accountState(app).apiKeys.filter((k) => k.userId === user.profile.id).map(view));
  });

  app.route("POST", "/v1/api-keys", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = isRecord(ctx.body) ? ctx.body : {};
    const name = typeof body.name === "string" ? body.name.trim() : "";
    if (!name || name.length > 80) return ctx.fail(400, "VALIDATION_ERROR", "name must be 1 to 80 characters.");
    const scopes = body.scopes;
    if (!Array.isArray(scopes) || scopes.length === 0 || scopes.some((s) => !(API_KEY_SCOPES as readonly unknown[]).includes(s))) {
      return ctx.fail(400, "VALIDATION_ERROR", `scopes must be among ${API_KEY_SCOPES.join(", ")}.`);
    }
    const secret = `kst_${crypto.randomBytes(24).toString("base64url")}`;
    const record: ApiKeyRecord = {
      id: crypto.randomUUID(),
      userId: user.profile.id,
      name,
      prefix: secret.slice(0, 10),
      scopes: [...new Set(scopes as string[])],
      hash: sha256(secret),
      createdAt: new Date().toISOString(),
    };
    accountState(app).apiKeys.push(record);
    ctx.ok({ ...view(record), key: secret }, undefined, 201);
  });

  app.route("DELETE", "/v1/api-keys/:id", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const state = accountState(app);
    const index = state.apiKeys.findIndex((k) => k.id === ctx.params.id && k.userId === user.profile.id);
    if (index < 0) return ctx.fail(404, "NOT_FOUND", "No such API key.");
    state.apiKeys.splice(index, 1);
    noContent(ctx);
  });
}

export function registerAccount(app: StandIn): void {
  registerNotificationPreferences(app);
  registerModulesAndHistory(app);
  registerExportAndDeletion(app);
  registerSessions(app);
  registerApiKeys(app);
}
