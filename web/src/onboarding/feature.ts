// Onboarding: the wizard's route, the set-up offer in the layout, and the two overlays
// the access guard shows over a page (the compact gate and the native-language prompt).
import { defineFeature } from "../core/features/defineFeature.ts";

export const onboardingFeature = defineFeature({
  id: "onboarding",
  routes: [{ path: "/onboarding", place: "signed-in", page: () => import("./OnboardingPage.tsx").then((m) => m.OnboardingPage) }],
  layout: () => import("./layout.ts"),
});

/** The guard's overlays, loaded when first shown. */
export const onboardingOverlays = {
  CompactOnboardingGate: () => import("./CompactOnboardingGate.tsx").then((m) => m.CompactOnboardingGate),
  NativeLanguagePrompt: () => import("./NativeLanguagePrompt.tsx").then((m) => m.NativeLanguagePrompt),
};
