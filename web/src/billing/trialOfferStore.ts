// The free-week offer's open state and the writer's "do not ask again" mark.
import { create } from "zustand";
import { modalFlag } from "./modalFlag.ts";
import { trialClosedKey, type TrialTrigger } from "./trialOffer.ts";

export const trialOfferStore = create<{ isOpen: boolean; trigger: TrialTrigger }>()(() => ({
  isOpen: false,
  trigger: "limit",
}));

const flag = modalFlag(trialOfferStore);

export function openTrialOffer(trigger: TrialTrigger): void {
  flag.open({ trigger });
}

export const closeTrialOffer = flag.close;

export function trialOfferClosedBy(userId: string): boolean {
  try {
    return localStorage.getItem(trialClosedKey(userId)) === "1";
  } catch {
    return false;
  }
}

/** Closed or answered: not offered to this user again in this browser. */
export function rememberTrialOfferClosed(userId: string): void {
  try {
    localStorage.setItem(trialClosedKey(userId), "1");
  } catch {
    /* storage may be blocked; the offer is closed for this page either way */
  }
}
