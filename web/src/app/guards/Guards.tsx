// Route guards and redirects of the app.
import { Suspense, useEffect, useState, type ComponentType, type ReactNode } from "react";
import { Navigate, useLocation, useParams } from "react-router";
import { useModuleFlags, useModuleFlagsLoaded } from "../../core/flags/hooks.ts";
import { MaintenancePage } from "../../core/flags/MaintenancePage.tsx";
import { UnderConstruction } from "../../core/flags/UnderConstruction.tsx";
import type { PageFlag } from "../../core/flags/moduleFlags.ts";
import { runtimeConfigStore } from "../../core/flags/runtimeConfig.ts";
import { COMPACT_VIEWPORT_QUERY } from "../../core/flags/onboardingRules.ts";
import { useStore } from "zustand";
import { useAccessSnapshot, useBrandInfo, useOnboardingDeferred } from "../deps.ts";
import { ErrorBoundary } from "../ErrorBoundary.tsx";
import { FullscreenLoader } from "../screens/FullscreenLoader.tsx";
import { decideAccess } from "./accessDecision.ts";
import { aliasTarget, type FragmentRule } from "./aliasRedirect.ts";
import { readPostOnboardingReturn } from "../../core/session/postOnboardingReturn.ts";
import { onboardingOverlays } from "../../onboarding/feature.ts";
import { lazyWithRetry } from "../lazyWithRetry.ts";

export function useMediaQuery(query: string): boolean {
  const get = () => typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia(query).matches;
  const [matches, setMatches] = useState(get);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const list = window.matchMedia(query);
    const update = () => setMatches(list.matches);
    update();
    list.addEventListener("change", update);
    return () => list.removeEventListener("change", update);
  }, [query]);
  return matches;
}

/** Overlays that the signed-in app shows over a page, from the onboarding area; their code loads when first shown. */
export const accessOverlays: {
  CompactOnboardingGate: ComponentType<{ openLandingDocument: boolean }> | null;
  NativeLanguagePrompt: ComponentType | null;
} = {
  CompactOnboardingGate: lazyWithRetry(onboardingOverlays.CompactOnboardingGate, (c) => c),
  NativeLanguagePrompt: lazyWithRetry(onboardingOverlays.NativeLanguagePrompt, (c) => c),
};

export function AppAccessGuard({ children }: { children: ReactNode }) {
  const location = useLocation();
  const access = useAccessSnapshot();
  const runtime = useStore(runtimeConfigStore, (s) => s.config);
  const compact = useMediaQuery(COMPACT_VIEWPORT_QUERY);
  const brand = useBrandInfo();
  const deferredOnCompact = useOnboardingDeferred(access.profile);
  const decision = decideAccess({
    ...access,
    runtime,
    pathname: location.pathname,
    search: location.search,
    compact,
    postOnboardingReturn: readPostOnboardingReturn(),
    deferredOnCompact,
  });

  switch (decision.kind) {
    case "loader":
      return <FullscreenLoader />;
    case "redirect":
      return <Navigate to={decision.to} replace state={decision.keepFrom ? { from: location } : undefined} />;
    case "maintenance":
      return <MaintenancePage brandName={brand.name} />;
    case "page": {
      const { CompactOnboardingGate, NativeLanguagePrompt } = accessOverlays;
      return (
        <>
          {children}
          {decision.compactGate && CompactOnboardingGate ? (
            <Suspense fallback={null}>
              <CompactOnboardingGate openLandingDocument={decision.compactGate.openLandingDocument} />
            </Suspense>
          ) : null}
          {decision.nativeLanguagePrompt && NativeLanguagePrompt ? (
            <ErrorBoundary scope="native-language-prompt" fallback={null}>
              <Suspense fallback={null}>
                <NativeLanguagePrompt />
              </Suspense>
            </ErrorBoundary>
          ) : null}
        </>
      );
    }
  }
}

export function ModuleGate({ feature, children }: { feature: PageFlag; children: ReactNode }) {
  const flags = useModuleFlags();
  const loaded = useModuleFlagsLoaded();
  const state = flags[feature];
  if (state === "off" && !loaded) return null;
  if (state === "off") return <Navigate to="/" replace />;
  if (state === "under_construction") return <UnderConstruction />;
  return <>{children}</>;
}

/** Redirect of an old or alternative path; `:name` segments of `to` take the route's params. */
export function AliasRedirect({ to, fragment = "drop" }: { to: string; fragment?: FragmentRule }) {
  const location = useLocation();
  const params = useParams();
  const path = to.replace(/:(\w+)/g, (_, name: string) => encodeURIComponent(params[name] ?? ""));
  return <Navigate to={aliasTarget(path, location.search, location.hash, fragment)} replace />;
}
