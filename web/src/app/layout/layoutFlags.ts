// What the layout reads from the module flags and the runtime configuration.
import { useModuleFlags, useRuntimeConfig, useToolFlags } from "../../core/flags/hooks.ts";
import type { ModuleState } from "./moduleRules.ts";

export interface LayoutFlags {
  pages: Record<string, ModuleState>;
  tools: Record<string, ModuleState>;
  reviewEnabled: boolean;
  draftsEnabled: boolean;
  referralEnabled: boolean;
  betaInviteEnabled: boolean;
}

export function useLayoutFlags(): LayoutFlags {
  const pages = useModuleFlags();
  const { flags: tools } = useToolFlags();
  const runtime = useRuntimeConfig();
  return {
    pages,
    tools,
    reviewEnabled: runtime.reviewEnabled,
    draftsEnabled: runtime.draftsEnabled,
    referralEnabled: runtime.referralEnabled,
    betaInviteEnabled: runtime.betaInviteEnabled,
  };
}
