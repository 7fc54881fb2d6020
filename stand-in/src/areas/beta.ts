// Beta access: the waitlist status, invite slots, redeeming a code (one seeded code is
// valid until used, plus every generated one), an invite assigned by the team, and the
// public check of a code. A control sets a user's waitlist position and assigned invite.
import { randomBytes } from "node:crypto";
import type { StandIn } from "../standin.ts";
import { authenticate, findUserByEmail, identityState } from "./identity.ts";

/** The one code valid in a fresh stand-in. */
export const VALID_INVITE_CODE = "KESTRO-WELCOME";

interface Slot {
  id: string;
  code: string | null;
  used: boolean;
  assignedTo: string | null;
}

interface BetaState {
  /** code -> who used it (null while unused). */
  codes: Map<string, string | null>;
  slots: Map<string, Slot[]>;
  positions: Map<string, number>;
  formSubmitted: Set<string>;
  /** Answers the form service's collector received, newest last. */
  applications: Array<{ userId: string; ref: string; answers: Record<string, string> }>;
  assigned: Set<string>;
  totalWaiting: number;
}

function state(app: StandIn): BetaState {
  return app.store<BetaState>("beta", () => ({
    codes: new Map([[VALID_INVITE_CODE, null]]),
    slots: new Map(),
    positions: new Map(),
    formSubmitted: new Set(),
    applications: [],
    assigned: new Set(),
    totalWaiting: 128,
  }));
}

function slotsOf(app: StandIn, userId: string): Slot[] {
  const s = state(app);
  let slots = s.slots.get(userId);
  if (!slots) s.slots.set(userId, (slots = [1, 2, 3].map((n) => ({ id: `${userId}-slot-${n}`, code: null, used: false, assignedTo: null }))));
  return slots;
}

/** The form's uid names the writer: the status's `formUid` ("form-" and the id's start) or the user id. */
const formUidOf = (userId: string) => `form-${userId.slice(0, 8)}`;

const isWaitlisted = (status: string) => status === "beta_waitlist" || status === "beta_applied";

export function registerBeta(app: StandIn): void {
  app.route("GET", "/v1/beta/waitlist-status", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const s = state(app);
    const id = user.profile.id;
    ctx.ok({
      position: isWaitlisted(user.profile.betaStatus) ? (s.positions.get(id) ?? 42) : null,
      totalWaiting: s.totalWaiting,
      tripettoSubmitted: s.formSubmitted.has(id),
      formUid: formUidOf(id),
    });
  });

  app.route("GET", "/v1/beta/invite-slots", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    if (user.profile.betaStatus !== "beta_active") return ctx.fail(403, "BETA_NOT_ACTIVE", "Invite slots are for active beta users");
    ctx.ok({ slots: slotsOf(app, user.profile.id).map((slot) => (slot.code ? slot : { id: slot.id, used: slot.used, assignedTo: slot.assignedTo })) });
  });

  app.route("POST", "/v1/beta/generate-invite", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    if (user.profile.betaStatus !== "beta_active") return ctx.fail(403, "BETA_NOT_ACTIVE", "Invite slots are for active beta users");
    const slot = slotsOf(app, user.profile.id).find((x) => x.code === null);
    if (!slot) return ctx.fail(409, "NO_EMPTY_SLOT", "Every invite slot holds a code");
    slot.code = `KESTRO-${randomBytes(4).toString("hex").slice(0, 5).toUpperCase()}`;
    state(app).codes.set(slot.code, null);
    ctx.ok(slot);
  });

  app.route("POST", "/v1/beta/redeem-invite", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const code = (ctx.body as { code?: unknown } | undefined)?.code;
    const s = state(app);
    if (typeof code !== "string" || !s.codes.has(code) || s.codes.get(code) !== null) {
      return ctx.fail(400, "INVITE_INVALID", "Invalid or already used code");
    }
    s.codes.set(code, user.profile.id);
    for (const slots of s.slots.values()) {
      for (const slot of slots) if (slot.code === code) Object.assign(slot, { used: true, assignedTo: user.profile.id });
    }
    user.profile.betaStatus = "beta_active";
    ctx.ok({ activated: true, betaStatus: "beta_active" });
  });

  app.route("POST", "/v1/beta/redeem-assigned", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const s = state(app);
    if (!s.assigned.has(user.profile.id) || !user.profile.emailVerified) return ctx.ok({ activated: false });
    s.assigned.delete(user.profile.id);
    user.profile.betaStatus = "beta_active";
    ctx.ok({ activated: true });
  });

  app.route("GET", "/v1/beta/validate-invite", (ctx) => {
    const code = ctx.url.searchParams.get("code") ?? "";
    const s = state(app);
    ctx.ok({ valid: s.codes.has(code) && s.codes.get(code) === null });
  });

  /**
   * Stands in for the outside form service's collector: answers sent with a service
   * token for a known writer's form mark that writer's application as submitted.
   */
  app.route("POST", "/__forms/collect", (ctx) => {
    if (!ctx.bearer) return ctx.send(401, { error: "the service token is required" });
    const b = (ctx.body ?? {}) as Record<string, unknown>;
    const answers = b.answers;
    if (typeof b.uid !== "string" || typeof answers !== "object" || answers === null || Array.isArray(answers)) {
      return ctx.send(400, { error: "uid and answers are required" });
    }
    const uid = b.uid;
    const user = [...identityState(app).users.values()].find((u) => u.profile.id === uid || formUidOf(u.profile.id) === uid);
    if (!user) return ctx.send(404, { error: "no form with this uid" });
    const s = state(app);
    s.formSubmitted.add(user.profile.id);
    s.applications.push({ userId: user.profile.id, ref: typeof b.ref === "string" ? b.ref : "", answers: answers as Record<string, string> });
    ctx.send(200, { ok: true });
  });

  /** {email, position?, assignedInvite?, formSubmitted?, totalWaiting?} */
  app.route("POST", "/__control/beta", (ctx) => {
    const b = (ctx.body ?? {}) as Record<string, unknown>;
    const s = state(app);
    if (typeof b.totalWaiting === "number") s.totalWaiting = b.totalWaiting;
    const user = typeof b.email === "string" ? findUserByEmail(app, b.email) : null;
    if (typeof b.email === "string" && !user) return ctx.send(404, { error: "no such user" });
    if (user) {
      const id = user.profile.id;
      if (typeof b.position === "number") s.positions.set(id, b.position);
      if (b.assignedInvite === true) s.assigned.add(id);
      if (b.formSubmitted === true) s.formSubmitted.add(id);
    }
    ctx.send(200, { ok: true });
  });
}
