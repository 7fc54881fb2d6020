// What the router and bootstrap take from the other areas of the front end.
import { useQuery } from "@tanstack/react-query";
import { useStore } from "zustand";
import { captureException, type ReportContext } from "../core/analytics/errorReporting.ts";
import { listDocuments } from "../core/documents/documentsApi.ts";
import { applyToolHandoff, fetchOnboardingRecord, hasPendingHandoff } from "../onboarding/index.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import { deferredOnCompact } from "../core/flags/onboardingRules.ts";
import { authStore } from "../core/session/authStore.ts";
import { useBrand } from "../core/brand/BrandContext.tsx";
import { marketingOrigin } from "../core/brand/brands.ts";
import type { AccessProfile } from "./guards/accessDecision.ts";

export { queryClient as appQueryClient } from "../core/api/queryClient.ts";

export function reportToErrorService(error: unknown, context: ReportContext): void {
  captureException(error, context);
}

export interface BrandInfo {
  name: string;
  defaultTitle: string;
  supportEmail: string;
  marketingUrl: string;
}

export function useBrandInfo(): BrandInfo {
  const brand = useBrand();
  return {
    name: brand.name,
    defaultTitle: brand.defaultTitle,
    supportEmail: brand.urls.supportEmail,
    marketingUrl: marketingOrigin(brand),
  };
}

export interface AccessSnapshot {
  authReady: boolean;
  loading: boolean;
  /** A session token is held (the profile may still be loading). */
  authenticated: boolean;
  profile: AccessProfile | null;
}

export function useAccessSnapshot(): AccessSnapshot {
  const authReady = useStore(authStore, (s) => s.authReady);
  const loading = useStore(authStore, (s) => s.isLoading);
  const token = useStore(authStore, (s) => s.accessToken);
  const profile = useStore(authStore, (s) => s.user);
  return { authReady, loading, authenticated: Boolean(token), profile };
}

/** The onboarding progress, read only while onboarding is unfinished: deferred twice on a small screen? */
export function useOnboardingDeferred(profile: AccessProfile | null): boolean {
  const { data } = useQuery({
    queryKey: queryKeys.onboarding.progress,
    queryFn: ({ signal }) => fetchOnboardingRecord(signal),
    enabled: profile?.onboardingCompleted === false,
    staleTime: Infinity,
    retry: false,
    refetchOnWindowFocus: false,
  });
  return deferredOnCompact(data?.skipReasons ?? []);
}

/** The user's last own document: the first of the 10 most recently updated that is not a sample and has 20 words. */
export async function findLastOwnDocument(signal: AbortSignal): Promise<{ id: string } | null> {
  const { items } = await listDocuments({ sort: "updatedAt", order: "desc", limit: 10 }, { signal });
  const found = items.find((item) => !item.isSample && item.wordCount >= 20);
  return found ? { id: found.id } : null;
}

/** A pending marketing hand-off made into a document: its path, or null when none was pending or it failed. */
export function applyPendingHandoff(): Promise<string | null> {
  return hasPendingHandoff() ? applyToolHandoff() : Promise.resolve(null);
}
