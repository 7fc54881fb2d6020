// Registration and recovery: sign-up by password or by e-mail link, the e-mail
// confirmation and its resend, forgotten and reset passwords, and the activation of
// legacy accounts. Every message lands in the identity stand-in's test mailbox. A new
// address either gets a token pair at once or must confirm first, as the test control
// "/__control/registration" says (confirm first by default).
import crypto from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import {
  authenticate,
  deliverMail,
  findUserByEmail,
  identityState,
  issueSession,
  mailLink,
  seedUser,
  type IdentityUser,
} from "./identity.ts";

export const MIN_PASSWORD_LENGTH = 8;
const RESEND_WAIT_MS = 30_000;

interface RegistrationState {
  confirmFirst: boolean;
  verifyTokens: Map<string, { userId: string; expiresAt: number; used: boolean }>;
  lastResendAt: Map<string, number>;
}

function registrationState(app: StandIn): RegistrationState {
  return app.store<RegistrationState>("registration", () => ({ confirmFirst: true, verifyTokens: new Map(), lastResendAt: new Map() }));
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function body(ctx: Ctx): Record<string, unknown> {
  return ctx.body !== null && typeof ctx.body === "object" && !Array.isArray(ctx.body) ? (ctx.body as Record<string, unknown>) : {};
}

function emailOf(ctx: Ctx): string | null {
  const value = body(ctx).email;
  const email = typeof value === "string" ? value.trim().toLowerCase() : "";
  return EMAIL.test(email) ? email : null;
}

/** The callback page a mailed link returns to, carrying a safe in-app path along. */
function callbackTarget(app: StandIn, redirectPath: unknown): string {
  const base = `${app.origin}/auth/callback`;
  if (typeof redirectPath !== "string" || !redirectPath.startsWith("/") || redirectPath.startsWith("//") || /[\\\u0000-\u001f]/.test(redirectPath)) {
    return base;
  }
  return `${base}?redirect=${encodeURIComponent(redirectPath)}`;
}

function tokenPair(app: StandIn, user: IdentityUser) {
  const session = issueSession(app, user, "email");
  return { accessToken: session.access_token, refreshToken: session.refresh_token, expiresIn: session.expires_in };
}

/** Mails a confirmation link to the app's own verification page. */
function mailVerification(app: StandIn, user: IdentityUser, redirectPath?: unknown): void {
  const token = crypto.randomBytes(24).toString("base64url");
  registrationState(app).verifyTokens.set(token, { userId: user.profile.id, expiresAt: Date.now() + 24 * 3600_000, used: false });
  const query = new URLSearchParams({ token });
  if (typeof redirectPath === "string" && redirectPath.startsWith("/") && !redirectPath.startsWith("//")) query.set("redirect", redirectPath);
  deliverMail(app, {
    to: user.profile.email.toLowerCase(),
    subject: "Confirm your Kestro email",
    code: "",
    link: `${app.origin}/auth/verify-email?${query}`,
  });
}

function register(app: StandIn, ctx: Ctx, method: "password" | "passwordless"): void {
  const email = emailOf(ctx);
  if (!email) return ctx.fail(400, "VALIDATION_ERROR", "Enter a valid email address.");
  const fields = body(ctx);
  const password = fields.password;
  if (method === "password") {
    if (typeof password !== "string" || password.length < MIN_PASSWORD_LENGTH) {
      return ctx.fail(400, "WEAK_PASSWORD", `Password must be at least ${MIN_PASSWORD_LENGTH} characters.`);
    }
  }
  const redirectTo = callbackTarget(app, fields.redirectPath);
  const existing = findUserByEmail(app, email);
  if (existing) {
    // Never says whether the password matched: the owner gets a sign-in link instead.
    mailLink(app, existing, "magiclink", { redirectTo });
    return ctx.ok({ magicLinkSent: true });
  }
  const user = seedUser(app, email, {
    emailVerified: false,
    onboardingCompleted: false,
    betaStatus: "active",
    ...(method === "password" ? { password: password as string } : {}),
  });
  if (!registrationState(app).confirmFirst) {
    mailVerification(app, user, fields.redirectPath);
    return ctx.ok({ tokens: tokenPair(app, user), signupEventEligible: true });
  }
  mailLink(app, user, "signup", { redirectTo });
  ctx.ok({ signupEventEligible: true });
}

export function registerRegistration(app: StandIn): void {
  app.route("POST", "/v1/auth/register", (ctx) => register(app, ctx, "password"));
  app.route("POST", "/v1/auth/passwordless/register", (ctx) => register(app, ctx, "passwordless"));

  app.route("POST", "/v1/auth/passwordless/resend", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    if (user.profile.emailVerified) return ctx.ok({ sent: false, alreadyVerified: true });
    const state = registrationState(app);
    const last = state.lastResendAt.get(user.profile.id) ?? 0;
    if (Date.now() - last < RESEND_WAIT_MS) {
      return ctx.fail(429, "RATE_LIMITED", "Please wait before asking for another link.", undefined, {
        "Retry-After": String(Math.ceil((last + RESEND_WAIT_MS - Date.now()) / 1000)),
      });
    }
    state.lastResendAt.set(user.profile.id, Date.now());
    mailVerification(app, user);
    ctx.ok({ sent: true });
  });

  app.route("POST", "/v1/auth/verify-email", (ctx) => {
    const token = body(ctx).token;
    const record = typeof token === "string" ? registrationState(app).verifyTokens.get(token) : undefined;
    if (!record || record.used || record.expiresAt <= Date.now()) return ctx.fail(400, "TOKEN_EXPIRED", "This confirmation link has expired.");
    record.used = true;
    const user = findUserById(app, record.userId);
    if (!user) return ctx.fail(400, "TOKEN_EXPIRED", "This confirmation link has expired.");
    user.profile.emailVerified = true;
    ctx.ok({ verified: true });
  });

  app.route("POST", "/v1/auth/forgot-password", (ctx) => {
    const email = emailOf(ctx);
    if (!email) return ctx.fail(400, "VALIDATION_ERROR", "Enter a valid email address.");
    const user = findUserByEmail(app, email);
    // The same answer either way, so the form does not tell who has an account.
    if (user && !user.closed) mailLink(app, user, "recovery", { redirectTo: `${app.origin}/auth/callback` });
    ctx.ok({ sent: true });
  });

  app.route("POST", "/v1/auth/reset-password", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const password = body(ctx).password;
    if (typeof password !== "string" || password.length < MIN_PASSWORD_LENGTH) {
      return ctx.fail(400, "WEAK_PASSWORD", `Password must be at least ${MIN_PASSWORD_LENGTH} characters.`);
    }
    user.password = password;
    ctx.ok({ updated: true });
  });

  app.route("POST", "/v1/auth/legacy/request-magic-link", (ctx) => {
    const email = emailOf(ctx);
    if (!email) return ctx.fail(400, "VALIDATION_ERROR", "Enter a valid email address.");
    const user = findUserByEmail(app, email);
    if (user && !user.closed) mailLink(app, user, "magiclink", { redirectTo: `${app.origin}/auth/callback` });
    ctx.ok({ sent: true });
  });

  // Whether a new address must confirm before it gets a session.
  app.route("POST", "/__control/registration", (ctx) => {
    const confirmFirst = body(ctx).confirmFirst;
    if (typeof confirmFirst !== "boolean") return ctx.send(400, { error: "confirmFirst must be a boolean" });
    registrationState(app).confirmFirst = confirmFirst;
    ctx.send(200, { confirmFirst });
  });
}

function findUserById(app: StandIn, id: string): IdentityUser | null {
  return identityState(app).users.get(id) ?? null;
}
