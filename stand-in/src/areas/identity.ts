// The identity service subset the front end's sign-in client calls, under "/auth/v1":
// e-mail codes and links (delivered to a test mailbox), password, PKCE code exchange
// with a real verifier check, social sign-in by redirect, refresh with rotation, the
// user, sign-out. Tokens are JWT-shaped (HS256, signed with a key kept in the identity state)
// with `exp`; their lifetime is a test setting. Also the "/v1/auth" endpoints the
// front end calls and `authenticate`, which every other area uses for its own /v1
// routes.
import crypto from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";

export const ANON_KEY =
  "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJyb2xlIjoiYW5vbiIsImlzcyI6Imtlc3Ryby1zdGFuZC1pbiJ9.c3RhbmQtaW4tYW5vbi1rZXk";
export const DEMO_USER = { email: "demo@kestro.test", password: "kestro-demo-2026" } as const;
export const DEMO_USER_ID = "00000000-0000-4000-8000-000000000001";
const API_VERSION = "2024-01-01";
const REFRESH_REUSE_WINDOW_MS = 10_000;

export interface Profile {
  id: string;
  email: string;
  name: string | null;
  emailVerified: boolean;
  createdAt: string;
  betaStatus: "beta_waitlist" | "beta_applied" | "beta_active" | "active";
  plan: "free" | "spark" | "pro" | "max";
  subscription: { status: string | null; renewsAt: string | null; cancelAtPeriodEnd: boolean } | null;
  accessSource: string | null;
  tierBoost: string | null;
  tierBoostUntil: string | null;
  trialEndsAt: string | null;
  onboardingCompleted: boolean;
  nativeLanguage: string | null;
  targetLanguage: string | null;
  occupation: string | null;
  isTestAccount: boolean;
  legacySignupYear: number | null;
  authorshipConsentAt: string | null;
  authorshipProtectionEnabled: boolean;
  wordCreditsBalance: number | null;
  welcomeDocumentId: string | null;
}

export interface IdentityUser {
  profile: Profile & { avatarUrl?: string | null; translationMemoryConsent?: boolean; vocabCaptureConsent?: boolean };
  password: string | null;
  provider: string;
  sessionsStarted: number;
  closed: boolean;
}

interface Otp {
  userId: string;
  email: string;
  code: string;
  tokenHash: string;
  type: "magiclink" | "signup" | "recovery";
  expiresAt: number;
  used: boolean;
  codeChallenge: string | null;
  codeChallengeMethod: string | null;
  redirectTo: string | null;
}

interface AuthCode {
  userId: string;
  codeChallenge: string;
  codeChallengeMethod: string;
  expiresAt: number;
  used: boolean;
  provider: string;
  redirectType: string | null;
}

interface RefreshRecord {
  sessionId: string;
  userId: string;
  revoked: boolean;
  usedAt: number | null;
  child: string | null;
}

export interface MailMessage {
  id: string;
  to: string;
  subject: string;
  code: string;
  link: string;
  at: number;
}

/** A signed-in device: what the account's session list shows. */
export interface IdentitySession {
  userId: string;
  revoked: boolean;
  provider: string;
  createdAt: number;
  /** Filled from the requests the session makes. */
  deviceLabel: string | null;
  ipLast: string | null;
  lastUsedAt: number;
  revokedAt?: number;
}

interface IdentityState {
  signingKey: string;
  users: Map<string, IdentityUser>;
  sessions: Map<string, IdentitySession>;
  refreshTokens: Map<string, RefreshRecord>;
  otps: Otp[];
  authCodes: Map<string, AuthCode>;
  overlayCodes: Map<string, { userId: string; expiresAt: number; used: boolean }>;
  mailbox: MailMessage[];
  lastOtpAt: Map<string, number>;
  settings: {
    accessTokenTtlSec: number;
    otpResendSeconds: number;
    external: Record<string, boolean>;
  };
}

const b64url = (data: Buffer | string) => Buffer.from(data).toString("base64url");
const randomToken = (bytes = 24) => crypto.randomBytes(bytes).toString("base64url");
const randomCode = () => String(crypto.randomInt(0, 1_000_000)).padStart(6, "0");

function signJwt(app: StandIn, claims: Record<string, unknown>): string {
  const head = b64url(JSON.stringify({ alg: "HS256", typ: "JWT" }));
  const body = b64url(JSON.stringify(claims));
  const sig = crypto.createHmac("sha256", signingKey(app)).update(`${head}.${body}`).digest("base64url");
  return `${head}.${body}.${sig}`;
}

function verifyJwt(app: StandIn, token: string): Record<string, unknown> | null {
  const parts = token.split(".");
  if (parts.length !== 3) return null;
  const expected = crypto.createHmac("sha256", signingKey(app)).update(`${parts[0]}.${parts[1]}`).digest();
  const given = Buffer.from(parts[2]!, "base64url");
  if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) return null;
  try {
    return JSON.parse(Buffer.from(parts[1]!, "base64url").toString("utf8")) as Record<string, unknown>;
  } catch {
    return null;
  }
}

export function newProfile(email: string, over: Partial<Profile> = {}): Profile {
  return {
    id: crypto.randomUUID(),
    email,
    name: null,
    emailVerified: true,
    createdAt: new Date().toISOString(),
    betaStatus: "active",
    plan: "free",
    subscription: null,
    accessSource: null,
    tierBoost: null,
    tierBoostUntil: null,
    trialEndsAt: null,
    onboardingCompleted: true,
    nativeLanguage: null,
    targetLanguage: "en",
    occupation: null,
    isTestAccount: true,
    legacySignupYear: null,
    authorshipConsentAt: null,
    authorshipProtectionEnabled: false,
    wordCreditsBalance: 0,
    welcomeDocumentId: null,
    ...over,
  };
}

const userCreatedHooks = new WeakMap<StandIn, Array<(profile: Profile) => void>>();

/** Work another area does for every account made by signing up (a first document, say). */
export function onUserCreated(app: StandIn, hook: (profile: Profile) => void): void {
  userCreatedHooks.set(app, [...(userCreatedHooks.get(app) ?? []), hook]);
}

function welcomeNewAccount(app: StandIn, user: IdentityUser): IdentityUser {
  for (const hook of userCreatedHooks.get(app) ?? []) hook(user.profile);
  return user;
}

function initialState(): IdentityState {
  const users = new Map<string, IdentityUser>();
  const demo = newProfile(DEMO_USER.email, {
    id: DEMO_USER_ID,
    name: "Demo Writer",
    plan: "free",
    nativeLanguage: "es",
    targetLanguage: "en",
    occupation: "researcher",
    createdAt: "2026-01-15T09:00:00.000Z",
    wordCreditsBalance: 0,
  });
  users.set(demo.id, { profile: demo, password: DEMO_USER.password, provider: "email", sessionsStarted: 0, closed: false });
  return {
    signingKey: crypto.randomBytes(32).toString("base64"),
    users,
    sessions: new Map(),
    refreshTokens: new Map(),
    otps: [],
    authCodes: new Map(),
    overlayCodes: new Map(),
    mailbox: [],
    lastOtpAt: new Map(),
    settings: {
      accessTokenTtlSec: 3600,
      otpResendSeconds: 30,
      external: { google: true, apple: false, azure: false, facebook: false },
    },
  };
}

export function identityState(app: StandIn): IdentityState {
  return state(app);
}

function state(app: StandIn): IdentityState {
  return app.store("identity", initialState, { keep: true });
}

// Tokens are signed with a key kept with the accounts, so a restarted local stand-in
// still accepts the sessions it issued.
function signingKey(app: StandIn): Buffer {
  return Buffer.from(state(app).signingKey, "base64");
}

export function findUserById(app: StandIn, id: string): IdentityUser | null {
  return state(app).users.get(id) ?? null;
}

export function findUserByEmail(app: StandIn, email: string): IdentityUser | null {
  const wanted = email.trim().toLowerCase();
  for (const user of state(app).users.values()) if (user.profile.email.toLowerCase() === wanted) return user;
  return null;
}

export function seedUser(app: StandIn, email: string, over: Partial<Profile> & { password?: string } = {}): IdentityUser {
  const { password, ...profileOver } = over;
  const existing = findUserByEmail(app, email);
  if (existing) {
    Object.assign(existing.profile, profileOver);
    if (password !== undefined) existing.password = password;
    return existing;
  }
  const user: IdentityUser = {
    profile: newProfile(email.trim(), profileOver),
    password: password ?? null,
    provider: "email",
    sessionsStarted: 0,
    closed: false,
  };
  state(app).users.set(user.profile.id, user);
  return user;
}

function gotrueUser(user: IdentityUser, provider: string) {
  return {
    id: user.profile.id,
    aud: "authenticated",
    role: "authenticated",
    email: user.profile.email,
    email_confirmed_at: user.profile.emailVerified ? user.profile.createdAt : null,
    app_metadata: { provider, providers: [provider] },
    user_metadata: { name: user.profile.name },
    created_at: user.profile.createdAt,
    updated_at: user.profile.createdAt,
  };
}

/** Issues a fresh token pair for a new or existing identity session. */
export function issueSession(app: StandIn, user: IdentityUser, provider: string, sessionId: string = crypto.randomUUID()) {
  const s = state(app);
  if (!s.sessions.has(sessionId)) {
    s.sessions.set(sessionId, {
      userId: user.profile.id,
      revoked: false,
      provider,
      createdAt: Date.now(),
      deviceLabel: null,
      ipLast: null,
      lastUsedAt: Date.now(),
    });
  }
  const now = Math.floor(Date.now() / 1000);
  const ttl = s.settings.accessTokenTtlSec;
  const accessToken = signJwt(app, {
    sub: user.profile.id,
    email: user.profile.email,
    aud: "authenticated",
    role: "authenticated",
    session_id: sessionId,
    iat: now,
    exp: now + ttl,
    jti: randomToken(8),
  });
  const refreshToken = randomToken();
  s.refreshTokens.set(refreshToken, { sessionId, userId: user.profile.id, revoked: false, usedAt: null, child: null });
  return {
    access_token: accessToken,
    token_type: "bearer",
    expires_in: ttl,
    expires_at: now + ttl,
    refresh_token: refreshToken,
    user: gotrueUser(user, provider),
  };
}

/** The user of a valid access token, or null (expired, forged, revoked session). */
export function userOfToken(app: StandIn, token: string | null): IdentityUser | null {
  if (!token) return null;
  const claims = verifyJwt(app, token);
  if (!claims || typeof claims.exp !== "number" || claims.exp * 1000 <= Date.now()) return null;
  const s = state(app);
  const session = s.sessions.get(String(claims.session_id));
  if (!session || session.revoked) return null;
  const user = s.users.get(String(claims.sub));
  return user && !user.closed ? user : null;
}

/** "Chrome on Linux" from a browser's user agent; null when nothing is recognisable. */
export function deviceLabelOf(userAgent: string | undefined): string | null {
  if (!userAgent) return null;
  const os = /iPhone/.test(userAgent)
    ? "iPhone"
    : /iPad/.test(userAgent)
      ? "iPad"
      : /Android/.test(userAgent)
        ? "Android"
        : /Mac OS X|Macintosh/.test(userAgent)
          ? "Mac"
          : /Windows/.test(userAgent)
            ? "Windows"
            : /Linux|X11/.test(userAgent)
              ? "Linux"
              : null;
  const app = /KestroDesktop|kestro-desktop/i.test(userAgent)
    ? "Kestro Desktop"
    : /Edg\//.test(userAgent)
      ? "Edge"
      : /Firefox\//.test(userAgent)
        ? "Firefox"
        : /Chrom(e|ium)\//.test(userAgent)
          ? "Chrome"
          : /Safari\//.test(userAgent)
            ? "Safari"
            : null;
  if (app && os) return `${app} on ${os}`;
  return app ?? os;
}

/** Records where and when a session was last used, for the account's device list. */
function touchSession(ctx: Ctx, sessionId: string | null): void {
  const session = sessionId ? state(ctx.app).sessions.get(sessionId) : undefined;
  if (!session) return;
  session.lastUsedAt = Date.now();
  session.ipLast = ctx.req.socket.remoteAddress?.replace(/^::ffff:/, "") ?? session.ipLast;
  session.deviceLabel = deviceLabelOf(ctx.req.headers["user-agent"]) ?? session.deviceLabel;
}

/** For /v1 routes: the signed-in user, or a 401 answer and null. */
export function authenticate(ctx: Ctx): IdentityUser | null {
  const user = userOfToken(ctx.app, ctx.bearer);
  if (!user) ctx.fail(401, "UNAUTHORIZED", "Missing or expired session");
  else touchSession(ctx, sessionIdOf(ctx.app, ctx.bearer));
  return user;
}

export function sessionIdOf(app: StandIn, token: string | null): string | null {
  const claims = token ? verifyJwt(app, token) : null;
  return claims ? String(claims.session_id) : null;
}

// ---- identity-service answers -------------------------------------------------

function gotrueFail(ctx: Ctx, status: number, code: string, msg: string): void {
  ctx.send(status, { code, error_code: code, msg }, { "x-supabase-api-version": API_VERSION });
}

function gotrueOk(ctx: Ctx, body: unknown, status = 200): void {
  ctx.send(status, body, { "x-supabase-api-version": API_VERSION });
}

function checkApiKey(ctx: Ctx): boolean {
  if (ctx.req.headers.apikey === ANON_KEY) return true;
  ctx.send(401, { message: "No API key found in request" });
  return false;
}

function redirect(ctx: Ctx, location: string): void {
  ctx.res.writeHead(303, { Location: location, "cache-control": "no-store" });
  ctx.res.end();
}

function pkceMatches(verifier: string, challenge: string, method: string): boolean {
  if (method === "plain") return verifier === challenge;
  return crypto.createHash("sha256").update(verifier).digest("base64url") === challenge;
}

function withQuery(url: string, params: Record<string, string>): string {
  const u = new URL(url);
  for (const [k, v] of Object.entries(params)) u.searchParams.set(k, v);
  return u.toString();
}

function withFragment(url: string, params: Record<string, string>): string {
  const u = new URL(url);
  u.hash = new URLSearchParams(params).toString();
  return u.toString();
}

function safeRedirectTarget(app: StandIn, raw: string | null): string {
  // Only loopback pages and the shell's origin may be returned to.
  const fallback = app.origin + "/auth/callback";
  if (!raw) return fallback;
  try {
    const u = new URL(raw);
    if ((u.protocol === "http:" || u.protocol === "https:") && ["127.0.0.1", "localhost"].includes(u.hostname)) return u.toString();
  } catch {
    /* fall through */
  }
  return fallback;
}

const MAIL_SUBJECTS: Record<Otp["type"], string> = {
  magiclink: "Your Kestro sign-in link",
  signup: "Confirm your Kestro account",
  recovery: "Reset your Kestro password",
};

/**
 * Mails a one-time code and link of the identity service to the user; the link signs
 * in (and confirms the address) when followed. A new mail replaces the earlier ones of
 * the same address.
 */
export function mailLink(
  app: StandIn,
  user: IdentityUser,
  type: Otp["type"],
  options: { redirectTo?: string | null; codeChallenge?: string | null; codeChallengeMethod?: string | null } = {},
): MailMessage {
  const s = state(app);
  const email = user.profile.email.toLowerCase();
  const otp: Otp = {
    userId: user.profile.id,
    email,
    code: randomCode(),
    tokenHash: crypto.randomBytes(20).toString("hex"),
    type,
    expiresAt: Date.now() + 3600_000,
    used: false,
    codeChallenge: options.codeChallenge ?? null,
    codeChallengeMethod: options.codeChallengeMethod ?? null,
    redirectTo: options.redirectTo ?? null,
  };
  for (const old of s.otps) if (old.email === email) old.used = true;
  s.otps.push(otp);
  const link = `${app.origin}/auth/v1/verify?${new URLSearchParams({
    token: (otp.codeChallenge ? "pkce_" : "") + otp.tokenHash,
    type: otp.type,
    redirect_to: safeRedirectTarget(app, otp.redirectTo),
  })}`;
  return deliverMail(app, { to: email, subject: MAIL_SUBJECTS[type], code: otp.code, link });
}

/** Puts a message in the test mailbox. */
export function deliverMail(app: StandIn, message: Omit<MailMessage, "id" | "at">): MailMessage {
  const mail: MailMessage = { id: randomToken(8), at: Date.now(), ...message };
  state(app).mailbox.push(mail);
  return mail;
}

function registerIdentityService(app: StandIn): void {
  const base = "/auth/v1";

  app.route("GET", `${base}/settings`, (ctx) => {
    if (!checkApiKey(ctx)) return;
    gotrueOk(ctx, { external: { ...state(app).settings.external, email: true }, disable_signup: false, mailer_autoconfirm: false });
  });

  app.route("POST", `${base}/otp`, (ctx) => {
    if (!checkApiKey(ctx)) return;
    const s = state(app);
    const body = (ctx.body ?? {}) as Record<string, unknown>;
    const email = typeof body.email === "string" ? body.email.trim().toLowerCase() : "";
    if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) return gotrueFail(ctx, 400, "validation_failed", "Unable to validate email address: invalid format");
    const last = s.lastOtpAt.get(email) ?? 0;
    const wait = Math.ceil((last + s.settings.otpResendSeconds * 1000 - Date.now()) / 1000);
    if (wait > 0) {
      return gotrueFail(ctx, 429, "over_email_send_rate_limit", `For security purposes, you can only request this after ${wait} seconds.`);
    }
    let user = findUserByEmail(app, email);
    let type: Otp["type"] = "magiclink";
    if (!user) {
      if (body.create_user === false) return gotrueFail(ctx, 422, "otp_disabled", "Signups not allowed for otp");
      user = welcomeNewAccount(app, seedUser(app, email, { emailVerified: false, onboardingCompleted: false, betaStatus: "active" }));
      type = "signup";
    }
    s.lastOtpAt.set(email, Date.now());
    mailLink(app, user, type, {
      redirectTo: ctx.url.searchParams.get("redirect_to"),
      codeChallenge: typeof body.code_challenge === "string" ? body.code_challenge : null,
      codeChallengeMethod: typeof body.code_challenge_method === "string" ? body.code_challenge_method : null,
    });
    gotrueOk(ctx, { message_id: randomToken(8) });
  });

  // The link in the e-mail.
  app.route("GET", `${base}/verify`, (ctx) => {
    const s = state(app);
    const raw = ctx.url.searchParams.get("token") ?? "";
    const hash = raw.startsWith("pkce_") ? raw.slice(5) : raw;
    const target = safeRedirectTarget(app, ctx.url.searchParams.get("redirect_to"));
    const otp = s.otps.find((o) => o.tokenHash === hash);
    if (!otp || otp.used || otp.expiresAt <= Date.now()) {
      return redirect(
        ctx,
        withFragment(target, { error: "access_denied", error_code: "otp_expired", error_description: "Email link is invalid or has expired" }),
      );
    }
    otp.used = true;
    const user = s.users.get(otp.userId)!;
    user.profile.emailVerified = true;
    if (otp.codeChallenge) {
      const code = crypto.randomUUID();
      s.authCodes.set(code, {
        userId: user.profile.id,
        codeChallenge: otp.codeChallenge,
        codeChallengeMethod: otp.codeChallengeMethod ?? "s256",
        expiresAt: Date.now() + 300_000,
        used: false,
        provider: "email",
        redirectType: null,
      });
      return redirect(ctx, withQuery(target, { code }));
    }
    const session = issueSession(app, user, "email");
    redirect(
      ctx,
      withFragment(target, {
        access_token: session.access_token,
        expires_at: String(session.expires_at),
        expires_in: String(session.expires_in),
        refresh_token: session.refresh_token,
        token_type: "bearer",
        type: otp.type,
      }),
    );
  });

  // The code from the e-mail, or a token hash.
  app.route("POST", `${base}/verify`, (ctx) => {
    if (!checkApiKey(ctx)) return;
    const s = state(app);
    const body = (ctx.body ?? {}) as Record<string, unknown>;
    const email = typeof body.email === "string" ? body.email.trim().toLowerCase() : null;
    const token = typeof body.token === "string" ? body.token.trim() : null;
    const tokenHash = typeof body.token_hash === "string" ? body.token_hash : null;
    const otp = s.otps.find((o) =>
      tokenHash ? o.tokenHash === tokenHash : o.email === email && o.code === token,
    );
    if (!otp || otp.used || otp.expiresAt <= Date.now()) return gotrueFail(ctx, 403, "otp_expired", "Token has expired or is invalid");
    otp.used = true;
    const user = s.users.get(otp.userId)!;
    user.profile.emailVerified = true;
    gotrueOk(ctx, issueSession(app, user, "email"));
  });

  app.route("POST", `${base}/token`, (ctx) => {
    if (!checkApiKey(ctx)) return;
    const s = state(app);
    const body = (ctx.body ?? {}) as Record<string, unknown>;
    const grant = ctx.url.searchParams.get("grant_type");
    if (grant === "password") {
      const user = typeof body.email === "string" ? findUserByEmail(app, body.email) : null;
      if (!user || !user.password || user.password !== body.password) return gotrueFail(ctx, 400, "invalid_credentials", "Invalid login credentials");
      return gotrueOk(ctx, issueSession(app, user, "email"));
    }
    if (grant === "pkce") {
      const code = typeof body.auth_code === "string" ? body.auth_code : "";
      const record = s.authCodes.get(code);
      if (!record || record.used || record.expiresAt <= Date.now()) {
        return gotrueFail(ctx, 404, "flow_state_not_found", "invalid flow state, no valid flow state found");
      }
      const verifier = typeof body.code_verifier === "string" ? body.code_verifier : "";
      if (!verifier || !pkceMatches(verifier, record.codeChallenge, record.codeChallengeMethod)) {
        return gotrueFail(ctx, 400, "bad_code_verifier", "code challenge does not match previously saved code verifier");
      }
      record.used = true;
      const user = s.users.get(record.userId)!;
      return gotrueOk(ctx, issueSession(app, user, record.provider));
    }
    if (grant === "refresh_token") {
      const token = typeof body.refresh_token === "string" ? body.refresh_token : "";
      const record = s.refreshTokens.get(token);
      const session = record ? s.sessions.get(record.sessionId) : undefined;
      const user = record ? s.users.get(record.userId) : undefined;
      if (!record || record.revoked || !session || session.revoked || !user || user.closed) {
        return gotrueFail(ctx, 400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
      }
      if (record.usedAt !== null) {
        // Two tabs refreshing at once both present the old token: within a short
        // window the second gets a fresh pair of the same session.
        if (Date.now() - record.usedAt > REFRESH_REUSE_WINDOW_MS) {
          session.revoked = true;
          return gotrueFail(ctx, 400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
        }
      }
      record.usedAt = Date.now();
      const next = issueSession(app, user, session.provider, record.sessionId);
      record.child = next.refresh_token;
      return gotrueOk(ctx, next);
    }
    gotrueFail(ctx, 400, "unsupported_grant_type", "unsupported_grant_type");
  });

  app.route("GET", `${base}/user`, (ctx) => {
    if (!checkApiKey(ctx)) return;
    const user = userOfToken(app, ctx.bearer);
    if (!user) return gotrueFail(ctx, 403, "bad_jwt", "invalid JWT: unable to parse or verify signature, token has invalid claims");
    const session = state(app).sessions.get(sessionIdOf(app, ctx.bearer) ?? "");
    gotrueOk(ctx, gotrueUser(user, session?.provider ?? "email"));
  });

  app.route("POST", `${base}/logout`, (ctx) => {
    if (!checkApiKey(ctx)) return;
    const s = state(app);
    const user = userOfToken(app, ctx.bearer);
    if (!user) return gotrueFail(ctx, 403, "bad_jwt", "invalid JWT");
    const scope = ctx.url.searchParams.get("scope") ?? "global";
    const own = sessionIdOf(app, ctx.bearer);
    for (const [id, session] of s.sessions) {
      if (session.userId !== user.profile.id) continue;
      if (scope === "local" && id !== own) continue;
      if (scope === "others" && id === own) continue;
      session.revoked = true;
    }
    ctx.res.writeHead(204);
    ctx.res.end();
  });

  // Social sign-in: the stand-in plays the provider's consent page.
  app.route("GET", `${base}/authorize`, (ctx) => {
    const provider = ctx.url.searchParams.get("provider") ?? "";
    if (!state(app).settings.external[provider]) return gotrueFail(ctx, 400, "provider_disabled", "Unsupported provider: provider is not enabled");
    const params = new URLSearchParams(ctx.url.search);
    const escape = (t: string) => t.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
    ctx.res.writeHead(200, { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" });
    ctx.res.end(`<!doctype html><meta charset="utf-8"><title>Stand-in ${escape(provider)} sign-in</title>
<form method="post" action="${base}/authorize/consent?${escape(params.toString())}" style="font-family:sans-serif;margin:48px">
<h1>Stand-in ${escape(provider)} account</h1>
<label>Email <input name="email" value="${escape(DEMO_USER.email)}"></label>
<button type="submit">Continue</button></form>`);
  });

  app.route("POST", `${base}/authorize/consent`, (ctx) => {
    const s = state(app);
    const provider = ctx.url.searchParams.get("provider") ?? "google";
    const form = new URLSearchParams(ctx.rawBody);
    const email = (form.get("email") ?? "").trim().toLowerCase();
    const challenge = ctx.url.searchParams.get("code_challenge");
    if (!email || !challenge) return gotrueFail(ctx, 400, "validation_failed", "email and code challenge are required");
    const user = findUserByEmail(app, email) ?? welcomeNewAccount(app, seedUser(app, email, { onboardingCompleted: false }));
    const code = crypto.randomUUID();
    s.authCodes.set(code, {
      userId: user.profile.id,
      codeChallenge: challenge,
      codeChallengeMethod: ctx.url.searchParams.get("code_challenge_method") ?? "s256",
      expiresAt: Date.now() + 300_000,
      used: false,
      provider,
      redirectType: null,
    });
    redirect(ctx, withQuery(safeRedirectTarget(app, ctx.url.searchParams.get("redirect_to")), { code }));
  });
}

// ---- /v1 endpoints of the session --------------------------------------------

function registerSessionApi(app: StandIn): void {
  app.route("GET", "/v1/auth/me", (ctx) => {
    const user = authenticate(ctx);
    if (user) ctx.ok(user.profile);
  });

  app.route("POST", "/v1/auth/confirm", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    user.profile.emailVerified = true;
    ctx.ok(user.profile);
  });

  app.route("POST", "/v1/auth/session-started", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    user.sessionsStarted += 1;
    ctx.ok({ signupEventEligible: user.sessionsStarted === 1 && !user.profile.onboardingCompleted });
  });

  app.route("POST", "/v1/auth/logout", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const session = state(app).sessions.get(sessionIdOf(app, ctx.bearer) ?? "");
    if (session) session.revoked = true;
    ctx.ok({ signedOut: true });
  });

  app.route("POST", "/v1/auth/login", (ctx) => {
    const body = (ctx.body ?? {}) as Record<string, unknown>;
    const user = typeof body.email === "string" ? findUserByEmail(app, body.email) : null;
    if (!user || !user.password || user.password !== body.password) {
      return ctx.fail(401, "INVALID_CREDENTIALS", "Invalid email or password");
    }
    if (!user.profile.emailVerified) return ctx.fail(403, "EMAIL_NOT_CONFIRMED", "Email address is not confirmed");
    const session = issueSession(app, user, "email");
    ctx.ok({
      tokens: { accessToken: session.access_token, refreshToken: session.refresh_token, expiresIn: session.expires_in },
    });
  });

  // Desktop and overlay hand-off: a signed-in browser mints a one-time code that the
  // app exchanges for its own session.
  app.route("POST", "/v1/auth/overlay/mint", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const code = randomToken(24);
    state(app).overlayCodes.set(code, { userId: user.profile.id, expiresAt: Date.now() + 120_000, used: false });
    ctx.ok({ code });
  });

  app.route("POST", "/v1/auth/overlay/exchange", (ctx) => {
    const s = state(app);
    const code = typeof (ctx.body as { code?: unknown } | undefined)?.code === "string" ? (ctx.body as { code: string }).code : "";
    const record = s.overlayCodes.get(code);
    if (!record || record.used || record.expiresAt <= Date.now()) return ctx.fail(400, "INVALID_CODE", "The sign-in code is invalid or expired");
    record.used = true;
    const user = s.users.get(record.userId)!;
    const session = issueSession(app, user, "email");
    ctx.ok({ accessToken: session.access_token, refreshToken: session.refresh_token, expiresIn: session.expires_in });
  });
}

// ---- test controls ---------------------------------------------------------------

function registerControls(app: StandIn): void {
  app.route("GET", "/__control/mailbox", (ctx) => {
    const to = ctx.url.searchParams.get("email")?.trim().toLowerCase();
    const messages = state(app).mailbox.filter((m) => !to || m.to === to);
    ctx.send(200, { messages });
  });

  app.route("POST", "/__control/identity/users", (ctx) => {
    const body = (ctx.body ?? {}) as Partial<Profile> & { email?: unknown; password?: string; welcomeDocument?: unknown };
    if (typeof body.email !== "string" || !body.email.includes("@")) return ctx.send(400, { error: "email required" });
    const { email, welcomeDocument, ...rest } = body;
    const isNew = findUserByEmail(app, email) === null;
    const user = seedUser(app, email, rest);
    // A new account as signing up makes it, with its first document.
    if (isNew && welcomeDocument === true) welcomeNewAccount(app, user);
    ctx.send(200, { id: user.profile.id });
  });

  // "Sign out everywhere" done elsewhere (another device, a password change): every
  // session of the user ends, so its access tokens stop working and refreshes are refused.
  app.route("POST", "/__control/identity/revoke", (ctx) => {
    const email = (ctx.body as { email?: unknown } | undefined)?.email;
    const user = typeof email === "string" ? findUserByEmail(app, email) : null;
    if (!user) return ctx.send(404, { error: "no such user" });
    const s = state(app);
    let revoked = 0;
    for (const session of s.sessions.values()) {
      if (session.userId !== user.profile.id || session.revoked) continue;
      session.revoked = true;
      revoked++;
    }
    for (const record of s.refreshTokens.values()) if (record.userId === user.profile.id) record.revoked = true;
    ctx.send(200, { revoked });
  });

  app.route("POST", "/__control/identity/settings", (ctx) => {
    const body = (ctx.body ?? {}) as Partial<IdentityState["settings"]>;
    const settings = state(app).settings;
    if (typeof body.accessTokenTtlSec === "number") settings.accessTokenTtlSec = body.accessTokenTtlSec;
    if (typeof body.otpResendSeconds === "number") settings.otpResendSeconds = body.otpResendSeconds;
    if (body.external) Object.assign(settings.external, body.external);
    ctx.send(200, { settings });
  });
}

export function registerIdentity(app: StandIn): void {
  registerIdentityService(app);
  registerSessionApi(app);
  registerControls(app);
}
