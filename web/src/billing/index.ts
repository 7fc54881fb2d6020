// What other areas may use of plans and quotas. Kept light: the entry chunk imports
// it, so components come in through `lazy` and load when first shown.
import { lazy } from "react";

export { canUse, useQuota, usePageIdle, type QuotaView } from "./useQuota.ts";
export { openUpgradeModal, closeUpgradeModal, upgradeModalStore, type UpgradeContext } from "./upgradeStore.ts";
export { reportOfferView } from "./offerView.ts";
export {
  PLAN_LADDER,
  checkoutEligibility,
  effectiveTier,
  hasFutureDate,
  nextPlanUp,
  planAllowsTier,
  planInfo,
  planNameKey,
  tierNameKey,
  upgradeCtaKey,
  type AiTier,
  type CheckoutEligibility,
  type PaidPlan,
} from "./plans.ts";
export {
  QUOTA_FEATURES,
  WORD_METERED,
  canUseIn,
  featureState,
  mostConstrained,
  shareTone,
  urgencyLevel,
  usageRatio,
  wordCredits,
  type FeatureUsage,
  type QuotaFeature,
  type QuotaOverview,
  type Urgency,
} from "./quota.ts";
export { packIdFrom, packUrl, planIntentFrom, planUrl, type PackId, type PlanIntent } from "./purchaseIntent.ts";
export { useDeadlinePassOffer, useOneDayPass, type PassOffer } from "./deadlinePass.ts";
export { gateCheckoutUrl } from "./checkoutUrlGate.ts";

export { openBillingPortal, reportPortalOutcome, type PortalOutcome } from "./portal.ts";

/** A button that buys a deadline pass in place, with its checkout dialog. */
export const PassPurchaseButton = lazy(() => import("./PassPurchaseButton.tsx"));

/** The inline "limit reached" panel for tool panels. */
export const QuotaBanner = lazy(() => import("./QuotaBanner.tsx"));

/** The settings dialog's billing and usage sections. */
export const BillingSettingsSection = lazy(() => import("./SettingsSections.tsx").then((m) => ({ default: m.BillingSettingsSection })));
export const UsageSettingsSection = lazy(() => import("./SettingsSections.tsx").then((m) => ({ default: m.UsageSettingsSection })));
export { usd } from "./format.ts";
export { firstReviewStore, type FirstReviewState } from "./firstReview.ts";
export { useBillingSwitches } from "./switches.ts";
