// Every area of the product, one line each: their routes and, loaded with the
// signed-in layout, their right-panel modules, mounted dialogs and slot fillings.
import { accountFeature } from "../account/feature.ts";
import { assistantFeature } from "../assistant/feature.ts";
import { authFeature } from "../auth/feature.ts";
import { billingFeature } from "../billing/feature.ts";
import { citationsFeature } from "../citations/feature.ts";
import type { FeatureDefinition } from "../core/features/defineFeature.ts";
import { documentsFeature } from "../documents/feature.ts";
import { feedbackFeature } from "../feedback/feature.ts";
import { integrityFeature } from "../integrity/feature.ts";
import { languageFeature } from "../language/feature.ts";
import { onboardingFeature } from "../onboarding/feature.ts";
import { researchFeature } from "../research/feature.ts";
import { widgetsFeature } from "../widgets/feature.ts";

export const features: readonly FeatureDefinition[] = [
  authFeature,
  documentsFeature,
  assistantFeature,
  languageFeature,
  citationsFeature,
  integrityFeature,
  researchFeature,
  accountFeature,
  billingFeature,
  onboardingFeature,
  widgetsFeature,
  feedbackFeature,
];
