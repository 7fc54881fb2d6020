// The AI quality tier the writer picked, kept with the interface preferences. Runs send
// it only when one is picked; a pick the plan no longer allows (after a downgrade, say)
// is dropped, and the shown tier falls back to the plan's own.
import { useEffect } from "react";
import { createPreferenceStore, pref } from "../core/preferences/preferences.ts";
import { authStore } from "../core/session/authStore.ts";
import { planAllowsTier, planInfo, type AiTier } from "../billing/index.ts";

const TIERS: readonly AiTier[] = ["fluent", "smart", "native"];

export const aiTierStore = createPreferenceStore({
  selectedAiTier: pref.custom<AiTier | null>(null, (stored) => (TIERS.includes(stored as AiTier) ? (stored as AiTier) : null)),
});

export interface TierView {
  plan: string;
  /** The writer's allowed pick, or null (the server then applies the plan's default). */
  tier: AiTier | null;
  displayTier: AiTier;
}

export function tierView(plan: unknown, selected: AiTier | null): TierView {
  const info = planInfo(plan);
  const tier = selected && planAllowsTier(info.id, selected) ? selected : null;
  return { plan: info.id, tier, displayTier: tier ?? info.tier };
}

export function useAiTier(): TierView {
  const plan = authStore((s) => s.user?.plan ?? "free");
  const signedIn = authStore((s) => s.isAuthenticated);
  const selected = aiTierStore((s) => s.selectedAiTier);
  const view = tierView(plan, selected);
  useEffect(() => {
    if (signedIn && selected && view.tier === null) aiTierStore.getState().set("selectedAiTier", null);
  }, [signedIn, selected, view.tier]);
  return view;
}
