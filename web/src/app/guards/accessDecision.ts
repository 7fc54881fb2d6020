// The signed-in app's access rules, in order; the first that applies decides.
import { needsOnboarding, type OnboardingProfile } from "../../core/flags/onboardingRules.ts";
import { runtimeSwitch, type RuntimeConfigAnswer } from "../../core/flags/runtimeConfig.ts";
import { planIntentFrom, planUrl } from "../../billing/index.ts";

export interface AccessProfile extends OnboardingProfile {
  betaStatus?: string | null;
  emailVerified?: boolean | null;
}

export interface AccessInput {
  authReady: boolean;
  loading: boolean;
  authenticated: boolean;
  profile: AccessProfile | null;
  /** The stored runtime answer, or null before one arrived. */
  runtime: RuntimeConfigAnswer | null;
  pathname: string;
  search: string;
  compact: boolean;
  postOnboardingReturn: string | null;
  /** The onboarding progress lists "compact_viewport" at least twice. */
  deferredOnCompact: boolean;
}

export type AccessDecision =
  | { kind: "loader" }
  | { kind: "redirect"; to: string; keepFrom: boolean }
  | { kind: "maintenance" }
  | {
      kind: "page";
      /** The compact onboarding gate over the page, and whether it opens the landing document. */
      compactGate: { openLandingDocument: boolean } | null;
      nativeLanguagePrompt: boolean;
    };

const startsWithSegment = (path: string, prefix: string) => path === prefix || path.startsWith(prefix + "/");
const startsWithAny = (path: string, prefixes: string[]) => prefixes.some((p) => path.startsWith(p));

export function decideAccess(input: AccessInput): AccessDecision {
  const { pathname: path, profile, runtime } = input;
  if (!input.authReady || input.loading) return { kind: "loader" };
  if (!input.authenticated) return { kind: "redirect", to: "/login", keepFrom: true };
  // Signed in but the profile has not arrived (the bootstrap shows its own alert on failure).
  if (!profile) return { kind: "loader" };

  const onBeta = path.startsWith("/beta");
  const betaMode = runtimeSwitch(runtime, "betaModeEnabled");
  if (betaMode && (profile.betaStatus === "beta_waitlist" || profile.betaStatus === "beta_applied") && !onBeta) {
    return { kind: "redirect", to: "/beta", keepFrom: true };
  }
  if (runtime !== null && betaMode && profile.emailVerified === false && !onBeta) {
    return { kind: "redirect", to: "/beta", keepFrom: false };
  }
  if (runtimeSwitch(runtime, "underConstruction") && !onBeta) return { kind: "maintenance" };

  const exempt = startsWithAny(path, ["/onboarding", "/beta", "/overlay-auth"]);
  const here = path + input.search;
  const isReturnOrDocument = here === input.postOnboardingReturn || path.startsWith("/documents/");
  const onBilling = path.replace(/\/+$/, "") === "/billing";
  const needs = needsOnboarding(profile);

  if (needs && !input.compact && !exempt) {
    if (isReturnOrDocument) {
      return { kind: "page", compactGate: { openLandingDocument: false }, nativeLanguagePrompt: false };
    }
    const intent = onBilling ? planIntentFrom(input.search) : null;
    if (intent) return { kind: "redirect", to: planUrl(intent, { target: "billing", throughOnboarding: true, onboardingIntent: true }), keepFrom: false };
    return { kind: "redirect", to: "/onboarding", keepFrom: true };
  }
  if (needs && input.compact && !exempt) {
    return {
      kind: "page",
      compactGate: { openLandingDocument: !isReturnOrDocument && !onBilling },
      nativeLanguagePrompt: profile.nativeLanguage != null && input.deferredOnCompact,
    };
  }
  const promptExcluded = ["/beta", "/onboarding", "/overlay-auth"].some((p) => startsWithSegment(path, p));
  return { kind: "page", compactGate: null, nativeLanguagePrompt: !promptExcluded };
}
