// The route table of the front end, built from the areas' routes (app/features.ts):
// each route sits at the top, behind the access guard, or inside the signed-in layout,
// with its page flag and its loading placeholder. The frame's own routes (the index,
// the public roadmap, not found) are here.
import { Suspense, type ComponentType, type ReactNode } from "react";
import { createBrowserRouter, Outlet, type RouteObject } from "react-router";
import type { PageFlag } from "../core/flags/moduleFlags.ts";
import type { RouteDefinition, RoutePlace } from "../core/features/defineFeature.ts";
import { PageSkeleton } from "../ui/PageSkeleton.tsx";
import { roadmapPages } from "../feedback/feature.ts";
import { features } from "./features.ts";
import { AliasRedirect, AppAccessGuard, ModuleGate } from "./guards/Guards.tsx";
import { IndexRedirect } from "./guards/IndexRedirect.tsx";
import { lazyWithRetry } from "./lazyWithRetry.ts";
import { useShowWhenLoaded } from "../core/ui/preloadableLazy.ts";
import { PublicLayout } from "./PublicLayout.tsx";
import { loadFeatureLayouts } from "./layout/featureLayouts.ts";
import { FullscreenLoader } from "./screens/FullscreenLoader.tsx";
import { NotFoundPage } from "./screens/NotFoundPage.tsx";
import { RouteErrorScreen } from "./screens/RouteErrorScreen.tsx";

type LazyPage = ReturnType<typeof lazyWithRetry<ComponentType, object>>;

function notBuiltYet(page: string): LazyPage {
  return lazyWithRetry(
    () => import("./screens/NotBuiltYetPage.tsx"),
    (m) =>
      function NotBuiltYet() {
        return <m.NotBuiltYetPage page={page} />;
      },
  );
}

/** The signed-in layout, with the areas' layout parts loaded beside its code. */
export const AppLayoutPage = lazyWithRetry(
  () => Promise.all([import("./layout/AppLayout.tsx"), loadFeatureLayouts()]),
  ([m, parts]) =>
    function SignedInLayout() {
      return <m.AppLayout parts={parts} />;
    },
);

/** The list pages of the signed-in app. Until the dashboard layout exists, they render on their own. */
function DashboardLayout() {
  return <Outlet />;
}

// One lazy component per route definition, made once, so a prefetch and the route share it.
const pages = new Map<RouteDefinition, LazyPage>();

function pageOf(route: RouteDefinition): LazyPage | null {
  if ("redirectTo" in route) return null;
  let page = pages.get(route);
  if (!page) {
    page = "page" in route ? lazyWithRetry(route.page, (c) => c) : notBuiltYet(route.notBuilt);
    pages.set(route, page);
  }
  return page;
}

const allRoutes = (): RouteDefinition[] => features.flatMap((f) => f.routes ?? []);

/** The page shown at a route path ("/documents/:documentId"), for prefetching. */
export function routePage(path: string): LazyPage | null {
  const route = allRoutes().find((r) => r.path === path);
  return route ? pageOf(route) : null;
}

function SuspendedPage({ page: Page, fallback }: { page: LazyPage; fallback: ReactNode }) {
  useShowWhenLoaded(Page);
  return (
    <Suspense fallback={fallback}>
      <Page />
    </Suspense>
  );
}

function suspended(Page: LazyPage, fallback: ReactNode = <FullscreenLoader />) {
  return <SuspendedPage page={Page} fallback={fallback} />;
}

const guarded = (element: ReactNode) => <AppAccessGuard>{element}</AppAccessGuard>;
const gated = (flag: PageFlag | undefined, element: ReactNode) => (flag ? <ModuleGate feature={flag}>{element}</ModuleGate> : element);

function elementOf(route: RouteDefinition): ReactNode {
  if ("redirectTo" in route) return <AliasRedirect to={route.redirectTo} fragment={route.fragment} />;
  const loading = route.shownInSlot ? null : route.loading ? <PageSkeleton variant={route.loading.variant} storageKey={route.loading.storageKey} /> : undefined;
  const element = gated(route.flag, suspended(pageOf(route)!, loading));
  return route.place === "signed-in" ? guarded(element) : element;
}

function routesAt(place: RoutePlace): RouteObject[] {
  return allRoutes()
    .filter((route) => route.place === place)
    .map((route) => ({
      path: place === "app" || place === "dashboard" ? route.path.slice(1) : route.path,
      element: elementOf(route),
    }));
}

export function isRoadmapHost(hostname: string): boolean {
  return hostname.toLowerCase().startsWith("roadmap.");
}

// The UI kit's page exists in the development build only: the condition is a build-time
// constant, so a production build drops the route and the page's code.
const KitPage = import.meta.env.DEV ? lazyWithRetry(() => import("./dev/KitPage.tsx"), (m) => m.KitPage) : null;

const RoadmapPage = lazyWithRetry(roadmapPages.RoadmapPage, (c) => c);
const RoadmapPostPage = lazyWithRetry(roadmapPages.PostDetailPage, (c) => c);

export function createRoutes(hostname: string = window.location.hostname): RouteObject[] {
  const appChildren: RouteObject[] = [
    { index: true, element: <IndexRedirect /> },
    { element: <DashboardLayout />, children: routesAt("dashboard") },
    ...routesAt("app"),
  ];
  const routes: RouteObject[] = [
    ...routesAt("public"),
    ...routesAt("signed-in"),
    {
      path: "/roadmap",
      element: <PublicLayout />,
      children: [
        { index: true, element: suspended(RoadmapPage) },
        { path: ":slug", element: suspended(RoadmapPostPage) },
      ],
    },
    isRoadmapHost(hostname)
      ? { path: "/", element: <PublicLayout />, children: [{ index: true, element: suspended(RoadmapPage) }] }
      : { path: "/", element: guarded(suspended(AppLayoutPage)), children: appChildren },
    ...(KitPage ? [{ path: "/kit", element: suspended(KitPage) }] : []),
    { path: "*", element: <NotFoundPage /> },
  ];
  return routes.map((route) => ({ ...route, errorElement: <RouteErrorScreen /> }));
}

export function createAppRouter() {
  return createBrowserRouter(createRoutes());
}
