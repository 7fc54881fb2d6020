// The runtime switches of the sign-in page.
import { useRuntimeConfig } from "../core/flags/hooks.ts";
import { runtimeSwitch } from "../core/flags/runtimeConfig.ts";

export interface SignInSwitches {
  passwordLoginEnabled: boolean;
  magicLinkEnabled: boolean;
}

export function useSignInSwitches(): SignInSwitches {
  const config = useRuntimeConfig();
  return {
    passwordLoginEnabled: runtimeSwitch(config, "passwordLoginEnabled"),
    magicLinkEnabled: runtimeSwitch(config, "magicLinkEnabled"),
  };
}
