// What the router and bootstrap take from the other areas of the front end.
import { useQuery } from "@tanstack/react-query";
import { useStore } from "zustand";
import { captureException, type ReportContext } from "../core/analytics/errorReporting.ts";
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import { deferredOnCompact } from "../core/flags/onboardingRules.ts";
import { authStore } from "../core/session/authStore.ts";
import { useBrand } from "../core/brand/BrandContext.tsx";
import { marketingOrigin } from "../core/brand/brands.ts";
import type { AccessProfile } from "./guards/accessDecision.ts";

export { queryClient as appQueryClient } from "../core/api/queryClient.ts";

// Two calls of other areas' APIs, which keep their paths outside the shared registry.
const DOCUMENTS_PATH = "/v1/documents";
const ONBOARDING_PROGRESS_PATH = "/v1/onboarding";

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
    queryFn: async ({ signal }) => {
      const res = await apiClient.get<Envelope<{ skipReasons?: unknown }>>(ONBOARDING_PROGRESS_PATH, { signal });
      return res.data?.data ?? {};
    },
    enabled: profile?.onboardingCompleted === false,
    staleTime: Infinity,
    retry: false,
    refetchOnWindowFocus: false,
  });
  const reasons = data?.skipReasons;
  return deferredOnCompact(Array.isArray(reasons) ? reasons : []);
}

interface DocumentListItem {
  id?: unknown;
  isSample?: unknown;
  wordCount?: unknown;
}

/** The user's last own document: the first of the 10 most recently updated that is not a sample and has 20 words. */
export async function findLastOwnDocument(signal: AbortSignal): Promise<{ id: string } | null> {
  const res = await apiClient.get<Envelope<DocumentListItem[] | { items?: DocumentListItem[] }>>(DOCUMENTS_PATH, {
    params: { sort: "updatedAt", order: "desc", limit: 10 },
    signal,
  });
  const data = res.data?.data;
  const items = Array.isArray(data) ? data : Array.isArray(data?.items) ? data.items : [];
  const found = items.find(
    (item) => typeof item.id === "string" && item.isSample !== true && typeof item.wordCount === "number" && item.wordCount >= 20,
  );
  return found ? { id: found.id as string } : null;
}
