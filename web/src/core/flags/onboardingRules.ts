// Who must go through onboarding before using the app.

export const COMPACT_VIEWPORT_QUERY = "(max-width: 1180px)";
/** Accounts created from this moment on must finish onboarding; older ones only need a native language. */
const ONBOARDING_REQUIRED_SINCE = Date.parse("2026-08-18T00:00:00.000Z");

export interface OnboardingProfile {
  id?: string | null;
  onboardingCompleted?: boolean | null;
  createdAt?: string | null;
  nativeLanguage?: string | null;
}

export function needsOnboarding(profile: OnboardingProfile | null | undefined): boolean {
  if (!profile) return false;
  if (profile.nativeLanguage == null) return true;
  if (profile.onboardingCompleted !== false) return false;
  const created = typeof profile.createdAt === "string" ? Date.parse(profile.createdAt) : Number.NaN;
  return Number.isFinite(created) && created >= ONBOARDING_REQUIRED_SINCE;
}

export function isCompactViewport(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function"
    ? window.matchMedia(COMPACT_VIEWPORT_QUERY).matches
    : false;
}

export function onboardingRequired(profile: OnboardingProfile | null | undefined, compact = isCompactViewport()): boolean {
  return needsOnboarding(profile) && !compact;
}

export function needsNativeLanguage(profile: OnboardingProfile | null | undefined): boolean {
  return Boolean(profile?.id) && profile?.nativeLanguage == null;
}

/** The user has put onboarding off at least twice on a small screen. */
export function deferredOnCompact(skipReasons: readonly unknown[] | null | undefined): boolean {
  return (skipReasons ?? []).filter((reason) => reason === "compact_viewport").length >= 2;
}
