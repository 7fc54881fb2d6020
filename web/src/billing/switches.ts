// The server switches this area reads, with their client defaults applied.
import { useRuntimeConfig } from "../core/flags/hooks.ts";
import { runtimeSwitch } from "../core/flags/runtimeConfig.ts";

export interface BillingSwitches {
  checkoutEnabled: boolean;
  trialEnabled: boolean;
  /** A purchase can start now: checkout is open. */
  canPurchase: boolean;
}

export function useBillingSwitches(): BillingSwitches {
  const config = useRuntimeConfig();
  const checkoutEnabled = runtimeSwitch(config, "checkoutEnabled");
  return {
    checkoutEnabled,
    trialEnabled: runtimeSwitch(config, "trialEnabled"),
    canPurchase: checkoutEnabled,
  };
}
