import { describe, expect, it } from "vitest";
import { decideAccess, type AccessInput, type AccessProfile } from "./accessDecision.ts";

const member: AccessProfile & { id: string } = {
  id: "u1",
  betaStatus: "beta_member",
  emailVerified: true,
  onboardingCompleted: true,
  nativeLanguage: "ru",
  createdAt: "2026-09-01T00:00:00Z",
};

function input(overrides: Partial<AccessInput> & { profile?: Partial<typeof member> | null } = {}): AccessInput {
  const { profile, ...rest } = overrides;
  return {
    authReady: true,
    loading: false,
    authenticated: true,
    profile: profile === null ? null : { ...member, ...profile },
    runtime: {},
    pathname: "/documents",
    search: "",
    compact: false,
    postOnboardingReturn: null,
    deferredOnCompact: false,
    ...rest,
  };
}

describe("access to the signed-in app", () => {
  it.each<[string, Partial<AccessInput> & { profile?: Partial<typeof member> | null }, unknown]>([
    ["waits for the session", { authReady: false }, { kind: "loader" }],
    ["waits while a load runs", { loading: true }, { kind: "loader" }],
    ["sends signed-out visitors to sign in", { authenticated: false }, { kind: "redirect", to: "/login", keepFrom: true }],
    [
      "sends a waitlisted user to the beta page",
      { profile: { betaStatus: "beta_waitlist" } },
      { kind: "redirect", to: "/beta", keepFrom: true },
    ],
    [
      "treats beta mode as on before the configuration arrives",
      { runtime: null, profile: { betaStatus: "beta_applied" } },
      { kind: "redirect", to: "/beta", keepFrom: true },
    ],
    [
      "lets a waitlisted user stay on the beta pages",
      { pathname: "/beta/apply", profile: { betaStatus: "beta_waitlist" } },
      { kind: "page", compactGate: null, nativeLanguagePrompt: false },
    ],
    [
      "lets waitlisted users in when beta mode is off",
      { runtime: { betaModeEnabled: false }, profile: { betaStatus: "beta_waitlist" } },
      { kind: "page", compactGate: null, nativeLanguagePrompt: true },
    ],
    [
      "sends an unverified address to the beta page once the configuration is known",
      { profile: { emailVerified: false } },
      { kind: "redirect", to: "/beta", keepFrom: false },
    ],
    [
      "does not judge the address before the configuration arrives",
      { runtime: null, profile: { emailVerified: false } },
      { kind: "page", compactGate: null, nativeLanguagePrompt: true },
    ],
    ["shows maintenance", { runtime: { underConstruction: true } }, { kind: "maintenance" }],
    [
      "keeps the beta pages open during maintenance",
      { runtime: { underConstruction: true }, pathname: "/beta" },
      { kind: "page", compactGate: null, nativeLanguagePrompt: false },
    ],
    [
      "sends a user without a native language to onboarding on a wide screen",
      { pathname: "/library", profile: { nativeLanguage: null } },
      { kind: "redirect", to: "/onboarding", keepFrom: true },
    ],
    [
      "opens a document with the compact gate over it instead",
      { pathname: "/documents/abc", profile: { nativeLanguage: null } },
      { kind: "page", compactGate: { openLandingDocument: false }, nativeLanguagePrompt: false },
    ],
    [
      "honours the stored post-onboarding return path",
      {
        pathname: "/documents/new",
        search: "?intent=write",
        postOnboardingReturn: "/documents/new?intent=write",
        profile: { nativeLanguage: null },
      },
      { kind: "page", compactGate: { openLandingDocument: false }, nativeLanguagePrompt: false },
    ],
    [
      "on a compact screen shows the gate and does not redirect",
      { compact: true, pathname: "/library", profile: { nativeLanguage: null } },
      { kind: "page", compactGate: { openLandingDocument: true }, nativeLanguagePrompt: false },
    ],
    [
      "on a compact screen offers the language prompt after two deferrals",
      { compact: true, deferredOnCompact: true, profile: { onboardingCompleted: false } },
      { kind: "page", compactGate: { openLandingDocument: true }, nativeLanguagePrompt: true },
    ],
    [
      "does not send an account created before the cut-over to onboarding",
      { profile: { onboardingCompleted: false, createdAt: "2026-08-17T12:00:00Z" } },
      { kind: "page", compactGate: null, nativeLanguagePrompt: true },
    ],
    [
      "carries a billing plan intent through onboarding",
      { pathname: "/billing/", search: "?plan=pro&cycle=annual", profile: { nativeLanguage: null } },
      { kind: "redirect", to: "/onboarding?plan=pro&cycle=annual&onboarding_intent=1", keepFrom: false },
    ],
    [
      "ignores an invalid plan on billing",
      { pathname: "/billing", search: "?plan=gold", profile: { nativeLanguage: null } },
      { kind: "redirect", to: "/onboarding", keepFrom: true },
    ],
    [
      "never redirects the onboarding page to itself",
      { pathname: "/onboarding", profile: { nativeLanguage: null } },
      { kind: "page", compactGate: null, nativeLanguagePrompt: false },
    ],
  ])("%s", (_name, overrides, expected) => {
    expect(decideAccess(input(overrides))).toEqual(expected);
  });
});
