// The state of the first automatic review of a writer's document. The review tool
// reports it here; until that tool exists it stays "not_running", and offers that
// must not interrupt a review read it from this one place.
import { create } from "zustand";

export type FirstReviewState = "not_running" | "running" | "ready";

export const firstReviewStore = create<{ state: FirstReviewState }>()(() => ({ state: "not_running" }));

export function firstReviewBusy(): boolean {
  return firstReviewStore.getState().state !== "not_running";
}
