// What the layout reads from the module flags and the runtime configuration.
import { useModuleFlags, useRuntimeConfig, useToolFlags } from "../../core/flags/hooks.ts";
import { RUNTIME_CONFIG_DEFAULTS } from "../../core/flags/runtimeConfig.ts";
import type { ModuleState } from "./moduleRules.ts";

export interface LayoutFlags {
  pages: Record<string, ModuleState>;
  tools: Record<string, ModuleState>;
  reviewEnabled: boolean;
  draftsEnabled: boolean;
  referralEnabled: boolean;
  betaInviteEnabled: boolean;
}

/** `toolKeys`: the tool flags the right-panel modules read. */
export function useLayoutFlags(toolKeys: readonly string[]): LayoutFlags {
  const pages = useModuleFlags();
  const { flags: tools } = useToolFlags(toolKeys);
  const runtime = useRuntimeConfig();
  return {
    pages,
    tools,
    reviewEnabled: runtime.reviewEnabled ?? RUNTIME_CONFIG_DEFAULTS.reviewEnabled,
    draftsEnabled: runtime.draftsEnabled ?? RUNTIME_CONFIG_DEFAULTS.draftsEnabled,
    referralEnabled: runtime.referralEnabled ?? RUNTIME_CONFIG_DEFAULTS.referralEnabled,
    betaInviteEnabled: runtime.betaInviteEnabled ?? RUNTIME_CONFIG_DEFAULTS.betaInviteEnabled,
  };
}
