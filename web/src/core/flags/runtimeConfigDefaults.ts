// The runtime switches and the values that hold when the server does not send one.
// Plain data with no imports: the stand-in server answers these same defaults.

export interface RuntimeConfig {
  betaModeEnabled: boolean;
  betaInviteEnabled: boolean;
  referralEnabled: boolean;
  underConstruction: boolean;
  checkoutEnabled: boolean;
  checkoutEmbedded: boolean;
  trialEnabled: boolean;
  trialDays: number;
  customSkillsEnabled: boolean;
  synonymsEnabled: boolean;
  draftsEnabled: boolean;
  draftsReferencesGateEnabled: boolean;
  autocompleteEnabled: boolean;
  reviewEnabled: boolean;
  writingMapEnabled: boolean;
  firstReviewEnabled: boolean;
  referenceManagersEnabled: boolean;
  passwordLoginEnabled: boolean;
  magicLinkEnabled: boolean;
  tourEnabled: boolean;
  handoffAutorunEnabled: boolean;
  checklistAutoOpenEnabled: boolean;
  onboardingGoalStepEnabled: boolean;
  onboardingProficiencyStepEnabled: boolean;
  typedRecallEnabled: boolean;
  enabledTemplateIds?: string[];
}

export const RUNTIME_CONFIG_DEFAULTS: RuntimeConfig = {
  betaModeEnabled: true,
  betaInviteEnabled: true,
  referralEnabled: false,
  underConstruction: false,
  checkoutEnabled: false,
  checkoutEmbedded: true,
  trialEnabled: false,
  trialDays: 7,
  customSkillsEnabled: false,
  synonymsEnabled: true,
  draftsEnabled: true,
  draftsReferencesGateEnabled: false,
  autocompleteEnabled: false,
  reviewEnabled: true,
  writingMapEnabled: false,
  firstReviewEnabled: false,
  referenceManagersEnabled: false,
  passwordLoginEnabled: false,
  magicLinkEnabled: true,
  tourEnabled: false,
  handoffAutorunEnabled: false,
  checklistAutoOpenEnabled: false,
  onboardingGoalStepEnabled: false,
  onboardingProficiencyStepEnabled: false,
  typedRecallEnabled: false,
};
