// PATCH "/v1/users/me": the profile fields the writer may change themselves (name and
// picture, languages, occupation, onboarding, the privacy consents, authorship
// protection). Each field is
// checked on its own and anything else in the body is refused rather than dropped; the
// answer is the whole profile as "/v1/auth/me" gives it.
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";

/** The longest avatar data URL the profile takes (200 KB of text). */
export const AVATAR_MAX_CHARS = 204_800;

type Check = (value: unknown) => { value: unknown } | { problem: string };

const language: Check = (value) => {
  if (value === null) return { value };
  const code = typeof value === "string" ? value.trim().toLowerCase() : "";
  return /^(?:[a-z]{2,3}|other)$/.test(code) ? { value: code } : { problem: "must be a language code or null" };
};
const flag: Check = (value) => (typeof value === "boolean" ? { value } : { problem: "must be true or false" });
const name: Check = (value) => {
  if (value === null) return { value };
  const text = typeof value === "string" ? value.trim() : "";
  return text !== "" && text.length <= 200 ? { value: text } : { problem: "must be a text of 1 to 200 characters, or null" };
};
const shortText: Check = (value) =>
  value === null || (typeof value === "string" && value.length <= 200) ? { value } : { problem: "must be a text of at most 200 characters" };
const avatar: Check = (value) => {
  // null makes the server forget the picture.
  if (value === null) return { value };
  if (typeof value !== "string" || !/^data:image\/(jpeg|png|webp);base64,[A-Za-z0-9+/=]+$/.test(value)) {
    return { problem: "must be an image data URL or null" };
  }
  return value.length <= AVATAR_MAX_CHARS ? { value } : { problem: `must be at most ${AVATAR_MAX_CHARS} characters` };
};

const WRITABLE: Record<string, Check> = {
  name,
  avatarUrl: avatar,
  nativeLanguage: language,
  targetLanguage: language,
  occupation: shortText,
  onboardingCompleted: flag,
  translationMemoryConsent: flag,
  vocabCaptureConsent: flag,
  authorshipProtectionEnabled: flag,
};

/** The checked change, or the first problem. */
export function profileChange(body: unknown): { change: Record<string, unknown> } | { problem: string } {
  if (typeof body !== "object" || body === null || Array.isArray(body)) return { problem: "The body must be a JSON object" };
  const change: Record<string, unknown> = {};
  for (const [field, raw] of Object.entries(body as Record<string, unknown>)) {
    const check = WRITABLE[field];
    if (!check) return { problem: `${field} cannot be changed here` };
    const checked = check(raw);
    if ("problem" in checked) return { problem: `${field} ${checked.problem}` };
    change[field] = checked.value;
  }
  return { change };
}

export function registerUsers(app: StandIn): void {
  app.route("PATCH", "/v1/users/me", (ctx: Ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const checked = profileChange(ctx.body);
    if ("problem" in checked) return ctx.fail(400, "VALIDATION_ERROR", checked.problem);
    Object.assign(user.profile, checked.change);
    // Turning authorship protection on is the writer's consent to recording.
    if (user.profile.authorshipProtectionEnabled && !user.profile.authorshipConsentAt) user.profile.authorshipConsentAt = new Date().toISOString();
    ctx.ok(user.profile);
  });
}
