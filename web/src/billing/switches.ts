// The server switches this area reads, with their client defaults applied.
import { useRuntimeConfig } from "../core/flags/hooks.ts";
import { runtimeSwitch } from "../core/flags/runtimeConfig.ts";

/**
 * Purchases start through the checkout client, which this build does not include.
 * Until it does, every purchase button stays on screen, disabled, and says why.
 */
export const CHECKOUT_CLIENT_AVAILABLE: boolean = false;

export interface BillingSwitches {
  checkoutEnabled: boolean;
  trialEnabled: boolean;
  /** A purchase can start now: checkout is open and the client is here. */
  canPurchase: boolean;
}

export function useBillingSwitches(): BillingSwitches {
  const config = useRuntimeConfig();
  const checkoutEnabled = runtimeSwitch(config, "checkoutEnabled");
  return {
    checkoutEnabled,
    trialEnabled: runtimeSwitch(config, "trialEnabled"),
    canPurchase: checkoutEnabled && CHECKOUT_CLIENT_AVAILABLE,
  };
}
