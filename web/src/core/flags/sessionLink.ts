// What the flags area needs from the session.
import type { Plan } from "./moduleFlags.ts";
export function useCurrentPlan(): Plan {
  return "free";
}
export async function signOutCompletely(): Promise<void> {}
