// The upgrade modal's open state. Every metered or plan-gated tool opens it with a
// context that says why; each opening is reported as an offer view.
import { create } from "zustand";
import { trackEvent } from "../core/analytics/analytics.ts";
import { modalFlag } from "./modalFlag.ts";
import { reportOfferView } from "./offerView.ts";

export type UpgradeContext =
  | "quota_exceeded"
  | "tier_smart"
  | "tier_native"
  | "cowriter"
  | "plagiarism"
  | "templates"
  | "references"
  | "trial_expired"
  | "web_research"
  | "general";

export interface UpgradeModalState {
  isOpen: boolean;
  context: UpgradeContext;
  feature: string | null;
  minPlan: string | null;
}

export const upgradeModalStore = create<UpgradeModalState>()(() => ({
  isOpen: false,
  context: "general",
  feature: null,
  minPlan: null,
}));

const flag = modalFlag(upgradeModalStore);

export function openUpgradeModal(context: UpgradeContext = "general", options: { feature?: string; minPlan?: string } = {}): void {
  reportOfferView("upgrade_modal", context, options.feature);
  trackEvent("upgrade.modal_shown", {
    context,
    ...(options.feature ? { feature: options.feature } : {}),
    ...(options.minPlan ? { min_plan: options.minPlan } : {}),
  });
  flag.open({ context, feature: options.feature ?? null, minPlan: options.minPlan ?? null });
}

/** Closes the modal; context, feature and minimum plan stay until the next open. */
export const closeUpgradeModal = flag.close;
