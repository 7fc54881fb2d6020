// Runtime configuration: server feature switches. Components read it through the
// query cache; `runtimeConfigStore` mirrors the last answer for code outside React.
import { create } from "zustand";

export { RUNTIME_CONFIG_DEFAULTS, type RuntimeConfig } from "./runtimeConfigDefaults.ts";
import { RUNTIME_CONFIG_DEFAULTS, type RuntimeConfig } from "./runtimeConfigDefaults.ts";

/** A stored answer: only the fields the server sent. Readers apply the defaults. */
export type RuntimeConfigAnswer = Partial<RuntimeConfig>;

/** Keeps the fields of a known type; anything else is treated as absent. */
export function runtimeConfigFrom(answer: unknown): RuntimeConfigAnswer {
  const out: Record<string, unknown> = {};
  if (answer === null || typeof answer !== "object" || Array.isArray(answer)) return out;
  const record = answer as Record<string, unknown>;
  for (const [key, fallback] of Object.entries(RUNTIME_CONFIG_DEFAULTS)) {
    const value = record[key];
    if (value !== undefined && typeof value === typeof fallback) out[key] = value;
  }
  const ids = record.enabledTemplateIds;
  if (Array.isArray(ids)) out.enabledTemplateIds = ids.filter((id): id is string => typeof id === "string");
  return out as RuntimeConfigAnswer;
}

/** A switch's value: the stored answer's when it has one, else the client default. */
export function runtimeSwitch<K extends keyof RuntimeConfig>(
  config: RuntimeConfigAnswer | null,
  key: K,
): RuntimeConfig[K] {
  const value = config?.[key];
  return (value === undefined ? RUNTIME_CONFIG_DEFAULTS[key] : value) as RuntimeConfig[K];
}

interface RuntimeConfigState {
  config: RuntimeConfigAnswer | null;
  setConfig(config: RuntimeConfigAnswer): void;
  reset(): void;
}

export const runtimeConfigStore = create<RuntimeConfigState>()((set) => ({
  config: null,
  setConfig: (config) => set({ config }),
  reset: () => set({ config: null }),
}));
