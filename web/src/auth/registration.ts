// The rules of sign-up that need no screen: what the registration query asks for, the
// referral code and its cookie (the first code wins), where an invite link leads, and
// where a new account goes once it exists.
import { packIdFrom, packUrl, planIntentFrom, planUrl, type PackId, type PlanIntent } from "../billing/index.ts";
import { safeRedirectPath } from "./redirect.ts";

export const REFERRAL_CODE = /^[A-HJ-NP-Z2-9]{8}$/;
export const REFERRAL_COOKIE = "kestro_ref";
const REFERRAL_COOKIE_DAYS = 30;
const INVITE_CODE = /^INV-[A-Z0-9]+$/;

export interface RegisterQuery {
  plan: PlanIntent | null;
  pack: PackId | null;
  checkout: boolean;
  returnTo: string | null;
  ref: string | null;
  inviteCode: string | null;
  /** A sign-up that a mobile app opened in a browser view. */
  mobile: boolean;
  source: string | null;
}

export function readRegisterQuery(search: string): RegisterQuery {
  const q = new URLSearchParams(search);
  const planParam = q.get("plan");
  // A "plan" of deadline_pass is the week pass, a pack.
  const packFromPlan = planParam?.trim().toLowerCase() === "deadline_pass" ? packIdFrom(planParam) : null;
  const code = q.get("code")?.trim().toUpperCase() ?? "";
  return {
    plan: planIntentFrom(q),
    pack: packFromPlan ?? packIdFrom(q.get("pack")),
    checkout: q.get("checkout") === "1",
    returnTo: safeRedirectPath(q.get("return_to")),
    ref: q.get("ref"),
    inviteCode: INVITE_CODE.test(code) ? code : null,
    mobile: q.get("from") === "mobile-ios",
    source: q.get("source") ?? q.get("utm_source"),
  };
}

/** A referral code as typed in a link or stored in the cookie, or null when it is not one. */
export function referralCode(value: string | null | undefined): string | null {
  const code = value?.trim().toUpperCase() ?? "";
  return REFERRAL_CODE.test(code) ? code : null;
}

function readCookie(cookies: string, name: string): string | null {
  for (const part of cookies.split(";")) {
    const [key, ...rest] = part.trim().split("=");
    if (key === name) return decodeURIComponent(rest.join("="));
  }
  return null;
}

/** The code sent with a sign-up: the link's, else the stored one. */
export function referralCodeFor(ref: string | null, cookies: string): string | null {
  return referralCode(ref) ?? referralCode(readCookie(cookies, REFERRAL_COOKIE)?.replace(/[^A-Za-z0-9]/g, ""));
}

/** The cookie to write for the link's code; null when there is none or a code is already stored. */
export function referralCookieToWrite(ref: string | null, cookies: string, secure: boolean): string | null {
  const code = referralCode(ref);
  if (!code || readCookie(cookies, REFERRAL_COOKIE) !== null) return null;
  const maxAge = REFERRAL_COOKIE_DAYS * 24 * 3600;
  return `${REFERRAL_COOKIE}=${code}; Path=/; Max-Age=${maxAge}; SameSite=Lax${secure ? "; Secure" : ""}`;
}

/** Where "/r/:code" leads: an invite code or a referral code goes to sign-up with it, anything else to sign-up alone. */
export function inviteLandingTarget(raw: string): string {
  const code = raw.trim().toUpperCase();
  if (INVITE_CODE.test(code)) return `/register?code=${encodeURIComponent(code)}`;
  if (REFERRAL_CODE.test(code)) return `/register?ref=${code}`;
  return "/register";
}

export interface DestinationRules {
  onboardingRequired: boolean;
  /** A plan chosen before sign-up is carried through onboarding as a trial. */
  trialThroughOnboarding: boolean;
}

/** Where the visitor was headed before signing up (the plan, the pack or the page); null for nowhere in particular. */
export function intentDestination(query: RegisterQuery, rules: Pick<DestinationRules, "trialThroughOnboarding">): string | null {
  const target = query.checkout ? "checkout" : "billing";
  if (query.plan) return planUrl(query.plan, { target, throughOnboarding: rules.trialThroughOnboarding });
  if (query.pack) return packUrl(query.pack, { target, source: query.source });
  return query.returnTo;
}

/** Where a brand-new account goes, history replaced. */
export function destinationAfterRegistration(query: RegisterQuery, rules: DestinationRules): string {
  const onboarding = rules.onboardingRequired;
  const target = query.checkout && !onboarding ? "checkout" : "billing";
  if (query.plan) {
    return planUrl(query.plan, {
      target,
      throughOnboarding: onboarding || rules.trialThroughOnboarding,
      trialIntent: rules.trialThroughOnboarding,
      onboardingIntent: onboarding && !rules.trialThroughOnboarding,
    });
  }
  if (query.pack) return packUrl(query.pack, { target, source: query.source });
  if (query.returnTo) return query.returnTo;
  return onboarding ? "/onboarding" : "/documents";
}

/** The handed-over text as the sign-up page quotes it: blanks collapsed, at most 89 characters, in typographic quotes. */
export function handoffQuote(text: string): string {
  const collapsed = text.replace(/\s+/g, " ").trim();
  return `“${collapsed.length > 90 ? collapsed.slice(0, 88) + "…" : collapsed}”`;
}
