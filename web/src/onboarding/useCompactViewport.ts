// Whether the window is narrow enough for the compact onboarding, following resizes.
import { useSyncExternalStore } from "react";
import { COMPACT_VIEWPORT_QUERY, isCompactViewport } from "../core/flags/onboardingRules.ts";

function subscribe(onChange: () => void): () => void {
  if (typeof window.matchMedia !== "function") return () => {};
  const list = window.matchMedia(COMPACT_VIEWPORT_QUERY);
  list.addEventListener("change", onChange);
  return () => list.removeEventListener("change", onChange);
}

export function useCompactViewport(): boolean {
  return useSyncExternalStore(subscribe, isCompactViewport, () => false);
}
