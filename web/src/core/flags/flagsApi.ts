// Server calls of the flags area.
import type { Plan } from "./moduleFlags.ts";
import { runtimeConfigFrom, type RuntimeConfigAnswer } from "./runtimeConfig.ts";

export async function fetchModuleFlags(plan: Plan, signal?: AbortSignal): Promise<Record<string, unknown>> {
  throw new Error(`not wired: ${plan} ${String(signal)}`);
}

export async function fetchRuntimeConfig(signal?: AbortSignal): Promise<RuntimeConfigAnswer> {
  void signal;
  return runtimeConfigFrom({});
}
