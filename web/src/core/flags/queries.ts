// Query options of the two polled records. Module flags are polled every 8 s while the
// page is visible (10 s after a failed fetch) and refetched on focus and reconnect; the
// runtime configuration every 60 s. Failed polls keep the previous answer.
import { queryOptions } from "@tanstack/react-query";
import { queryKeys } from "../api/queryKeys.ts";
import { fetchModuleFlags, fetchRuntimeConfig } from "./flagsApi.ts";
import type { Plan } from "./moduleFlags.ts";
import type { RuntimeConfigAnswer } from "./runtimeConfig.ts";

export const MODULE_FLAGS_POLL_MS = 8_000;
export const MODULE_FLAGS_RETRY_MS = 10_000;
export const RUNTIME_CONFIG_POLL_MS = 60_000;
export const RUNTIME_CONFIG_STALE_MS = 30_000;

export const moduleFlagsKey = queryKeys.config.modules;
export const runtimeConfigKey = queryKeys.config.runtime;

function lastFetchFailed(query: { state: { errorUpdatedAt: number; dataUpdatedAt: number } }): boolean {
  return query.state.errorUpdatedAt > query.state.dataUpdatedAt;
}

export function moduleFlagsQuery(plan: Plan) {
  return queryOptions({
    queryKey: [...moduleFlagsKey, plan],
    queryFn: ({ signal }) => fetchModuleFlags(plan, signal),
    staleTime: Infinity,
    refetchOnMount: false,
    refetchOnWindowFocus: "always",
    refetchOnReconnect: "always",
    refetchInterval: (query) => (lastFetchFailed(query) ? MODULE_FLAGS_RETRY_MS : MODULE_FLAGS_POLL_MS),
    refetchIntervalInBackground: false,
    // The poll itself is the retry.
    retry: false,
  });
}

export function runtimeConfigQuery() {
  return queryOptions<RuntimeConfigAnswer>({
    queryKey: [...runtimeConfigKey],
    queryFn: ({ signal }) => fetchRuntimeConfig(signal),
    staleTime: RUNTIME_CONFIG_STALE_MS,
    refetchInterval: RUNTIME_CONFIG_POLL_MS,
    refetchIntervalInBackground: false,
    refetchOnWindowFocus: true,
  });
}
