// The quota overview in the query cache, and the one gate every metered tool asks:
// `useQuota().canUse(feature, amount)` in components, `canUse` elsewhere.
import { useEffect, useMemo } from "react";
import { useQuery } from "@tanstack/react-query";
import { create } from "zustand";
import { queryClient } from "../core/api/queryClient.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import { authStore } from "../core/session/authStore.ts";
import { whenIdle } from "../core/ui/idle.ts";
import { fetchQuotaOverview } from "./billingApi.ts";
import {
  canUseIn,
  daysUntil,
  mostConstrained,
  parseDate,
  urgencyLevel,
  usageRatio,
  type FeatureUsage,
  type QuotaOverview,
  type Urgency,
} from "./quota.ts";

export const QUOTA_STALE_MS = 30_000;

// The quota is not needed for the first paint: every caller waits for the page's first
// idle moment, once per page.
const idleGate = create<{ open: boolean }>(() => ({ open: false }));
let idleRequested = false;

/** False until the page has first been idle; shared by every caller, requested once per page. */
export function usePageIdle(): boolean {
  const open = idleGate((s) => s.open);
  useEffect(() => {
    if (open || idleRequested) return;
    idleRequested = true;
    whenIdle(() => idleGate.setState({ open: true }));
  }, [open]);
  return open;
}

/** Tests only: back to a page that has not been idle yet. */
export function resetQuotaIdleGate(open = false): void {
  idleRequested = open;
  idleGate.setState({ open });
}

export function quotaQueryOptions(enabled: boolean) {
  return {
    queryKey: queryKeys.user.quota,
    queryFn: fetchQuotaOverview,
    staleTime: QUOTA_STALE_MS,
    retry: false,
    enabled,
  } as const;
}

/** The same rule as `useQuota().canUse`, for code outside React: reads the cached overview. */
export function canUse(feature: string, amount = 1): boolean {
  return canUseIn(queryClient.getQueryData<QuotaOverview>(queryKeys.user.quota), feature, amount);
}

export interface QuotaView {
  data: QuotaOverview | undefined;
  isLoading: boolean;
  isError: boolean;
  canUse(feature: string, amount?: number): boolean;
  usageRatio(feature: string): number;
  urgencyLevel(feature: string): Urgency;
  mostConstrained: { id: string; usage: FeatureUsage } | null;
  resetAt: Date | null;
  daysUntilReset: number | null;
}

export function useQuota(): QuotaView {
  const idle = usePageIdle();
  const signedIn = authStore((s) => s.isAuthenticated);
  const query = useQuery(quotaQueryOptions(idle && signedIn));
  const data = query.data;
  return useMemo(
    () => ({
      data,
      isLoading: query.isLoading,
      isError: query.isError,
      canUse: (feature: string, amount = 1) => canUseIn(data, feature, amount),
      usageRatio: (feature: string) => usageRatio(data, feature),
      urgencyLevel: (feature: string) => urgencyLevel(data, feature),
      mostConstrained: mostConstrained(data),
      resetAt: parseDate(data?.resetAt),
      daysUntilReset: daysUntil(data?.resetAt, Date.now()),
    }),
    [data, query.isLoading, query.isError],
  );
}
