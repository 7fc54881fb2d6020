// The overlay app's endpoints: its one-time-code sign-in and refresh, the account
// and quota it shows, and the writing services it calls. The overlay reads the
// success envelope `{data}` and an error body with top-level `code` and `message`;
// errors here also carry the nested `{error: {code, message}}` form so the web front
// end reads the same answers.
import crypto from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";

const ACCESS_TTL_S = 3600;
const CODE_TTL_MS = 5 * 60 * 1000;
const CHECKOUT_KEY_TTL_MS = 600 * 1000;

interface OverlayUser {
  id: string;
  email: string;
  plan: "free" | "spark" | "pro" | "max";
  trialEndsAt: string | null;
}

interface OverlayState {
  users: Map<string, OverlayUser>;
  codes: Map<string, { userId: string; expiresAt: number }>;
  refreshTokens: Map<string, { userId: string; used: boolean }>;
  revokedAccess: Set<string>;
  checkouts: Map<string, { at: number; answer: Record<string, unknown> }>;
  vocab: Array<{ id: string; userId: string; sourceText: string; primaryTranslation: string | null }>;
}

const DEMO_USER: OverlayUser = { id: "u_demo", email: "writer@kestro.test", plan: "pro", trialEndsAt: null };

// Signs the stand-in's JWT-shaped tokens; a new key per process.
const signingKey = crypto.randomBytes(32);

function b64url(data: Buffer | string): string {
  return Buffer.from(data).toString("base64url");
}

export function mintAccessToken(userId: string, ttlSeconds = ACCESS_TTL_S): string {
  const now = Math.floor(Date.now() / 1000);
  const header = b64url(JSON.stringify({ alg: "HS256", typ: "JWT" }));
  const payload = b64url(
    JSON.stringify({ sub: userId, iat: now, exp: now + ttlSeconds, jti: crypto.randomUUID(), aud: "overlay" }),
  );
  const signature = b64url(crypto.createHmac("sha256", signingKey).update(`${header}.${payload}`).digest());
  return `${header}.${payload}.${signature}`;
}

/** The user id of a valid, unexpired access token, or null. */
export function verifyAccessToken(token: string): string | null {
  const parts = token.split(".");
  if (parts.length !== 3) return null;
  const [header, payload, signature] = parts as [string, string, string];
  const expected = crypto.createHmac("sha256", signingKey).update(`${header}.${payload}`).digest();
  const given = Buffer.from(signature, "base64url");
  if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) return null;
  try {
    const claims = JSON.parse(Buffer.from(payload, "base64url").toString("utf8")) as { sub?: unknown; exp?: unknown };
    if (typeof claims.sub !== "string" || typeof claims.exp !== "number") return null;
    if (claims.exp * 1000 <= Date.now()) return null;
    return claims.sub;
  } catch {
    return null;
  }
}

function failOverlay(ctx: Ctx, status: number, code: string, message: string): void {
  ctx.send(status, { code, message, error: { code, message } });
}

function record(body: unknown): Record<string, unknown> | null {
  return body && typeof body === "object" && !Array.isArray(body) ? (body as Record<string, unknown>) : null;
}

function text(body: Record<string, unknown>, key: string): string | undefined {
  const v = body[key];
  return typeof v === "string" ? v : undefined;
}

export function registerOverlay(app: StandIn): void {
  const state = (): OverlayState =>
    app.store<OverlayState>("overlay", () => ({
      users: new Map([[DEMO_USER.id, { ...DEMO_USER }]]),
      codes: new Map(),
      refreshTokens: new Map(),
      revokedAccess: new Set(),
      checkouts: new Map(),
      vocab: [],
    }));

  const issuePair = (userId: string) => {
    const refreshToken = `rt_${crypto.randomBytes(24).toString("base64url")}`;
    state().refreshTokens.set(refreshToken, { userId, used: false });
    return { accessToken: mintAccessToken(userId), refreshToken, expiresIn: ACCESS_TTL_S };
  };

  const mintCode = (userId: string): string => {
    const code = `oc_${crypto.randomBytes(18).toString("base64url")}`;
    state().codes.set(code, { userId, expiresAt: Date.now() + CODE_TTL_MS });
    return code;
  };

  // The signed-in user of a request, or null after answering 401.
  const authed = (ctx: Ctx): OverlayUser | null => {
    const token = ctx.bearer;
    const userId = token && !state().revokedAccess.has(token) ? verifyAccessToken(token) : null;
    const user = userId ? state().users.get(userId) : undefined;
    if (!user) {
      failOverlay(ctx, 401, "UNAUTHORIZED", "Sign in again.");
      return null;
    }
    return user;
  };

  // Test control: a one-time code for a user (created on first use), as the web
  // app's "/overlay-auth" page would mint after signing the user in.
  app.route("POST", "/__control/overlay/code", (ctx) => {
    const body = record(ctx.body) ?? {};
    const email = text(body, "email") ?? DEMO_USER.email;
    const plan = text(body, "plan");
    let user = [...state().users.values()].find((u) => u.email === email);
    if (!user) {
      user = { id: `u_${crypto.randomBytes(6).toString("hex")}`, email, plan: "free", trialEndsAt: null };
      state().users.set(user.id, user);
    }
    if (plan === "free" || plan === "spark" || plan === "pro" || plan === "max") user.plan = plan;
    const code = text(body, "code") ?? mintCode(user.id);
    state().codes.set(code, { userId: user.id, expiresAt: Date.now() + CODE_TTL_MS });
    ctx.send(200, { code, userId: user.id });
  });

  // Test control: revoke an access token so the next request with it gets a 401.
  app.route("POST", "/__control/overlay/revoke", (ctx) => {
    const token = text(record(ctx.body) ?? {}, "accessToken");
    if (token) state().revokedAccess.add(token);
    ctx.send(200, { ok: true });
  });

  app.route("POST", "/v1/auth/overlay/exchange", (ctx) => {
    const code = text(record(ctx.body) ?? {}, "code");
    if (!code) return failOverlay(ctx, 400, "VALIDATION_ERROR", "code is required.");
    const entry = state().codes.get(code);
    state().codes.delete(code); // one use, even when it failed
    if (!entry || entry.expiresAt < Date.now()) {
      return failOverlay(ctx, 400, "INVALID_CODE", "The sign-in code is invalid or has expired.");
    }
    ctx.ok(issuePair(entry.userId));
  });

  app.route("POST", "/v1/auth/overlay/refresh", (ctx) => {
    const token = text(record(ctx.body) ?? {}, "refreshToken");
    if (!token) return failOverlay(ctx, 400, "VALIDATION_ERROR", "refreshToken is required.");
    const entry = state().refreshTokens.get(token);
    // Refresh tokens rotate: each one works once.
    if (!entry || entry.used) return failOverlay(ctx, 401, "INVALID_REFRESH_TOKEN", "Sign in again.");
    entry.used = true;
    ctx.ok(issuePair(entry.userId));
  });

  app.route("GET", "/v1/auth/me", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    ctx.ok({ id: user.id, email: user.email, plan: user.plan, trialEndsAt: user.trialEndsAt });
  });

  app.route("GET", "/v1/quota", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    const words = user.plan === "free" ? 2000 : user.plan === "spark" ? 20000 : null;
    const reset = new Date();
    reset.setUTCMonth(reset.getUTCMonth() + 1, 1);
    reset.setUTCHours(0, 0, 0, 0);
    ctx.ok({
      plan: user.plan,
      resetAt: reset.toISOString(),
      meteringSuspended: false,
      features: {
        words: words === null ? { used: 120, unit: "words" } : { used: 120, limit: words, unit: "words" },
        paraphrase: { used: 3, limit: user.plan === "free" ? 10 : 500, unit: "requests" },
      },
    });
  });

  app.route("POST", "/v1/billing/checkout", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    const body = record(ctx.body) ?? {};
    const plan = text(body, "plan");
    const key = text(body, "clientRequestKey");
    if (!plan || !["spark", "pro", "max"].includes(plan) || !key) {
      return failOverlay(ctx, 400, "VALIDATION_ERROR", "plan and clientRequestKey are required.");
    }
    const remembered = state().checkouts.get(`${user.id}:${key}`);
    if (remembered && Date.now() - remembered.at < CHECKOUT_KEY_TTL_MS) return ctx.ok(remembered.answer);
    const checkoutId = `co_${crypto.randomBytes(8).toString("hex")}`;
    const answer = { checkoutUrl: `${app.origin}/__fake-checkout/${checkoutId}`, checkoutId, plan };
    state().checkouts.set(`${user.id}:${key}`, { at: Date.now(), answer });
    ctx.ok(answer);
  });

  app.route("GET", "/v1/billing/portal", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    if (user.plan === "free") return ctx.ok({ message: "No subscription to manage." });
    ctx.ok({ url: `${app.origin}/__fake-portal/${user.id}` });
  });

  app.route("POST", "/v1/translate", (ctx) => {
    if (!authed(ctx)) return;
    const body = record(ctx.body) ?? {};
    const source = text(body, "text");
    const target = text(body, "target_language");
    if (!source || !target || !text(body, "request_type")) {
      return failOverlay(ctx, 400, "VALIDATION_ERROR", "text, target_language and request_type are required.");
    }
    const translated = `[${target}] ${source}`;
    ctx.ok({
      variants: [{ text: translated, confidence: 0.9 }],
      detected_language: text(body, "source_language") ?? "auto",
      source_text: source,
    });
  });

  app.route("POST", "/v1/paraphrase", (ctx) => {
    if (!authed(ctx)) return;
    const body = record(ctx.body) ?? {};
    const source = text(body, "text");
    const mode = text(body, "mode");
    if (!source || !mode) return failOverlay(ctx, 400, "VALIDATION_ERROR", "text and mode are required.");
    const rewritten = mode === "formal" ? source.replace(/\bcan't\b/g, "cannot").replace(/\bdon't\b/g, "do not") : source;
    ctx.ok({ variants: [{ text: rewritten === source ? `${source} (${mode})` : rewritten, changes_count: 1 }] });
  });

  app.route("POST", "/v1/grammar/scan", (ctx) => {
    if (!authed(ctx)) return;
    const source = text(record(ctx.body) ?? {}, "text");
    if (source === undefined) return failOverlay(ctx, 400, "VALIDATION_ERROR", "text is required.");
    // Scripted rules; offsets and lengths count UTF-16 code units, as JavaScript strings do.
    const matches: Array<{ offset: number; length: number; message: string; replacements: string[] }> = [];
    for (const m of source.matchAll(/\bteh\b/g)) {
      matches.push({ offset: m.index, length: 3, message: "Possible spelling mistake.", replacements: ["the"] });
    }
    for (const m of source.matchAll(/ {2,}/g)) {
      matches.push({ offset: m.index, length: m[0].length, message: "Repeated whitespace.", replacements: [" "] });
    }
    for (const m of source.matchAll(/(^|\s)i(?=\s)/g)) {
      const offset = m.index + m[1]!.length;
      matches.push({ offset, length: 1, message: "Capitalise \"I\".", replacements: ["I"] });
    }
    matches.sort((a, b) => a.offset - b.offset);
    ctx.ok({ matches, stats: { errors: matches.length, warnings: 0, suggestions: 0 } });
  });

  app.route("POST", "/v1/me/vocab/save", (ctx) => {
    const user = authed(ctx);
    if (!user) return;
    const body = record(ctx.body) ?? {};
    const sourceText = text(body, "sourceText");
    if (!sourceText || !text(body, "sourceLang") || !text(body, "targetLang")) {
      return failOverlay(ctx, 400, "VALIDATION_ERROR", "sourceText, sourceLang and targetLang are required.");
    }
    const entry = {
      id: `v_${crypto.randomBytes(6).toString("hex")}`,
      userId: user.id,
      sourceText,
      primaryTranslation: text(body, "translation") ?? null,
    };
    state().vocab.push(entry);
    ctx.ok({ id: entry.id, sourceText, primaryTranslation: entry.primaryTranslation });
  });
}
