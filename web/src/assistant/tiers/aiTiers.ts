// Which vendor and model serve each tool at each tier, and whether the writer wants to
// see it. Fetched once signed in; retried only after transport failures and 5xx
// answers, never before the reachability gate lets the next probe out.
import { useQuery } from "@tanstack/react-query";
import { apiClient } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { apiHealthStore } from "../../core/api/apiHealthStore.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { authStore } from "../../core/session/authStore.ts";
import type { AiTier } from "../../billing/index.ts";

export interface TierEntry {
  vendor?: string;
  model?: string;
}

export interface AiTiersRecord {
  default: AiTier;
  perModule: Record<string, Partial<Record<AiTier, TierEntry>>>;
}

export interface UiPreferences {
  showProviderBadges: { master: boolean; modules: Record<string, boolean> };
}

export const AI_TIERS_STALE_MS = 5 * 60_000;

/** At most two retries, only when the server was not reached or failed on its side. */
export function shouldRetryTiers(failureCount: number, error: unknown): boolean {
  if (failureCount >= 2) return false;
  const status = (error as { status?: unknown } | null)?.status;
  return typeof status !== "number" || status === 0 || status >= 500;
}

/** max(1 s x 2^attempt, the gate's next probe time - now + 100 ms). */
export function tiersRetryDelay(attempt: number, now: number, probeAfter: number): number {
  return Math.max(1000 * 2 ** attempt, probeAfter > 0 ? probeAfter - now + 100 : 0);
}

const unwrap = <T,>(body: unknown): T => ((body as { data?: T } | null)?.data ?? body) as T;

export function useAiTiersRecord() {
  const signedIn = authStore((s) => s.isAuthenticated);
  return useQuery({
    queryKey: queryKeys.user.aiTiers,
    queryFn: async () => unwrap<AiTiersRecord>((await apiClient.get(apiEndpoints.ai.tiers)).data),
    enabled: signedIn,
    staleTime: AI_TIERS_STALE_MS,
    retry: shouldRetryTiers,
    retryDelay: (attempt) => tiersRetryDelay(attempt, Date.now(), apiHealthStore.getState().probeAfter),
  });
}

export function useUiPreferences() {
  const signedIn = authStore((s) => s.isAuthenticated);
  return useQuery({
    queryKey: ["ui", "preferences"],
    queryFn: async () => unwrap<UiPreferences>((await apiClient.get(apiEndpoints.ui.preferences)).data),
    enabled: signedIn,
    staleTime: AI_TIERS_STALE_MS,
    retry: false,
  });
}

/** The badge of one tool: shown only when the writer wants badges for it and the record names a vendor. */
export function providerBadge(
  module: string,
  selected: AiTier | null,
  record: AiTiersRecord | undefined,
  prefs: UiPreferences | undefined,
): { tier: AiTier; vendor: string; model?: string } | null {
  if (!record || !prefs?.showProviderBadges.master || !prefs.showProviderBadges.modules[module]) return null;
  const tier = selected ?? record.default;
  const entry = record.perModule[module]?.[tier];
  if (!entry?.vendor) return null;
  return { tier, vendor: entry.vendor, ...(entry.model ? { model: entry.model } : {}) };
}
