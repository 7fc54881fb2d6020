// PATCH "/v1/users/me": the profile fields the writer may change themselves. Each field
// is checked on its own; the answer is the whole profile as "/v1/auth/me" gives it.
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate, type Profile } from "./identity.ts";

type Check = (value: unknown) => string | null;

const language: Check = (value) =>
  typeof value === "string" && /^(?:[a-z]{2,3}|other)$/.test(value.trim().toLowerCase()) ? null : "must be a language code";
const flag: Check = (value) => (typeof value === "boolean" ? null : "must be true or false");
const shortText: Check = (value) => (value === null || (typeof value === "string" && value.length <= 200) ? null : "must be a text of at most 200 characters");

/** The writable fields and their checks; anything else in the body is refused. */
const WRITABLE: Partial<Record<keyof Profile, Check>> = {
  name: shortText,
  nativeLanguage: language,
  targetLanguage: language,
  occupation: shortText,
  authorshipProtectionEnabled: flag,
};

export function registerUsers(app: StandIn): void {
  app.route("PATCH", "/v1/users/me", (ctx: Ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = ctx.body;
    if (typeof body !== "object" || body === null || Array.isArray(body)) {
      return ctx.fail(400, "VALIDATION_ERROR", "The body must be a JSON object");
    }
    const entries = Object.entries(body as Record<string, unknown>);
    for (const [field, value] of entries) {
      const check = WRITABLE[field as keyof Profile];
      if (!check) return ctx.fail(400, "VALIDATION_ERROR", `${field} cannot be changed here`);
      const problem = check(value);
      if (problem) return ctx.fail(400, "VALIDATION_ERROR", `${field} ${problem}`);
    }
    const profile = user.profile as unknown as Record<string, unknown>;
    for (const [field, value] of entries) {
      profile[field] = typeof value === "string" && (field === "nativeLanguage" || field === "targetLanguage") ? value.trim().toLowerCase() : value;
    }
    if (user.profile.authorshipProtectionEnabled && !user.profile.authorshipConsentAt) user.profile.authorshipConsentAt = new Date().toISOString();
    ctx.ok(user.profile);
  });
}
