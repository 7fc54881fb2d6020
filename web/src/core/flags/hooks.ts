// Hooks that read module flags and the runtime configuration.
import { useEffect, useRef } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useStore } from "zustand";
import { queryKeys } from "../api/queryKeys.ts";
import { watchConfigRevision } from "./configRevisionCookie.ts";
import {
  PAGE_FLAG_DEFAULTS,
  normalizePlan,
  pageFlagsFrom,
  toolFlagsFrom,
  type ModuleState,
  type PageFlags,
  type Plan,
  type ToolFlags,
} from "./moduleFlags.ts";
import { moduleFlagsKey, moduleFlagsQuery, runtimeConfigQuery } from "./queries.ts";
import { RUNTIME_CONFIG_DEFAULTS, runtimeConfigStore, type RuntimeConfigAnswer } from "./runtimeConfig.ts";
import { useCurrentPlan } from "./sessionLink.ts";

function useModuleFlagsAnswer(plan: Plan) {
  return useQuery(moduleFlagsQuery(normalizePlan(plan)));
}

/** Page flags of the signed-in user's plan: the defaults overlaid by the last answer. */
export function useModuleFlags(): PageFlags {
  const { data } = useModuleFlagsAnswer(useCurrentPlan());
  return data === undefined ? { ...PAGE_FLAG_DEFAULTS } : pageFlagsFrom(data);
}

/** The answer for the current plan has arrived. */
export function useModuleFlagsLoaded(): boolean {
  return useModuleFlagsAnswer(useCurrentPlan()).data !== undefined;
}

export interface ToolFlagsView {
  flags: ToolFlags;
  /** The query has succeeded or failed at least once. */
  settled: boolean;
}

/** The tool flags `keys`; also watches the revision cookie so operator changes show at once. */
export function useToolFlags(keys: readonly string[]): ToolFlagsView {
  const query = useModuleFlagsAnswer(useCurrentPlan());
  const queryClient = useQueryClient();
  useEffect(
    () => watchConfigRevision(() => void queryClient.invalidateQueries({ queryKey: moduleFlagsKey })),
    [queryClient],
  );
  return {
    flags: toolFlagsFrom(query.data, keys),
    settled: query.isSuccess || query.isError || query.data !== undefined,
  };
}

export function useToolState(tool: string): ModuleState {
  return useToolFlags([tool]).flags[tool] ?? "on";
}

export type ToolAvailability = "pending" | "available" | "unavailable";

export function useToolAvailability(tool: string): ToolAvailability {
  const { flags, settled } = useToolFlags([tool]);
  if (!settled) return "pending";
  return flags[tool] === "on" ? "available" : "unavailable";
}

/** The stored runtime answer, or the whole default record before one arrives. */
export function useRuntimeConfig(): RuntimeConfigAnswer {
  return useStore(runtimeConfigStore, (s) => s.config) ?? RUNTIME_CONFIG_DEFAULTS;
}

export function useRuntimeConfigLoaded(): boolean {
  return useStore(runtimeConfigStore, (s) => s.config !== null);
}

/** Mounted once at the root: polls the runtime configuration and mirrors it into the store. */
export function RuntimeConfigPoller(): null {
  const { data, dataUpdatedAt } = useQuery(runtimeConfigQuery());
  const queryClient = useQueryClient();
  const previousTemplates = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (data === undefined) return;
    const before = runtimeConfigStore.getState().config;
    runtimeConfigStore.getState().setConfig(data);
    const templates = JSON.stringify(data.enabledTemplateIds ?? null);
    const previous = previousTemplates.current ?? (before ? JSON.stringify(before.enabledTemplateIds ?? null) : undefined);
    previousTemplates.current = templates;
    if (previous !== undefined && previous !== templates) {
      void queryClient.invalidateQueries({ queryKey: queryKeys.templates.all });
    }
  }, [data, dataUpdatedAt, queryClient]);
  return null;
}
