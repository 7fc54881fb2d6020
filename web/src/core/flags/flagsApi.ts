// Server calls of the flags area. Their network failures are quiet: the API client
// does not report failed polls of these two paths.
import { apiClient, type Envelope } from "../api/apiClient.ts";
import { apiEndpoints } from "../api/apiEndpoints.ts";
import type { Plan } from "./moduleFlags.ts";
import { runtimeConfigFrom, type RuntimeConfigAnswer } from "./runtimeConfig.ts";

export async function fetchModuleFlags(plan: Plan, signal?: AbortSignal): Promise<Record<string, unknown>> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.config.modules, { params: { plan }, signal });
  const data = res.data?.data;
  return data !== null && typeof data === "object" && !Array.isArray(data) ? (data as Record<string, unknown>) : {};
}

export async function fetchRuntimeConfig(signal?: AbortSignal): Promise<RuntimeConfigAnswer> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.config.runtime, { signal });
  return runtimeConfigFrom(res.data?.data);
}
