// What the flags area needs from the session.
import { useStore } from "zustand";
import { authStore } from "../session/authStore.ts";
import { signOut } from "../session/sessionCalls.ts";
import { normalizePlan, type Plan } from "./moduleFlags.ts";

export function useCurrentPlan(): Plan {
  return normalizePlan(useStore(authStore, (s) => s.user?.plan));
}

/** Ends the session here and at the identity service, so a reload cannot restore it. */
export async function signOutCompletely(): Promise<void> {
  try {
    await signOut();
  } finally {
    authStore.getState().logout();
  }
}
