// What other areas and the app may use of onboarding. Kept light: the entry chunk
// imports it for the start-up capture; the screens load through feature.ts.
export { applyToolHandoff, captureToolHandoff, hasPendingHandoff, readPendingHandoff, type ToolHandoff } from "./handoff.ts";
export { fetchOnboardingRecord, type OnboardingRecord } from "./onboardingApi.ts";
export { useOnboardingDocument } from "./useOnboardingDocument.ts";
