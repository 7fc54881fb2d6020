// The workspace's place in the layout: on a tab route it shows the workspace (whose
// code loads then, not with the layout); elsewhere nothing, and its tabs unmount.
import { Suspense } from "react";
import { preloadableLazy, useShowWhenLoaded } from "../../core/ui/preloadableLazy.ts";
import { useLocation } from "react-router";
import { tabForRoute } from "../../editor/workspace/workspaceTabsStore.ts";
import { Loader } from "../../ui/Loader.tsx";

let shellCode: ReturnType<typeof importShell> | null = null;
const importShell = () => import("./WorkspaceShell.tsx");

/**
 * The workspace's code, fetched once. The document route's page waits for it too, so
 * prefetching that route (at start-up, or when the page is idle) brings the editor with it
 * instead of only after the layout's first render. A failed fetch is tried again next time.
 */
export function loadWorkspaceShell(): Promise<unknown> {
  return WorkspaceShell.preload();
}

const WorkspaceShell = preloadableLazy(() => {
  if (!shellCode) {
    shellCode = importShell();
    shellCode.catch(() => {
      shellCode = null;
    });
  }
  return shellCode.then((m) => m.default);
});

export function WorkspaceSlot() {
  const { pathname } = useLocation();
  useShowWhenLoaded(WorkspaceShell);
  if (!tabForRoute(pathname)) return null;
  return (
    <Suspense
      fallback={
        <div style={{ display: "flex", alignItems: "center", justifyContent: "center", minHeight: "100%" }}>
          <Loader size="lg" />
        </div>
      }
    >
      <WorkspaceShell />
    </Suspense>
  );
}

/** The page of a tab route: the workspace shows the tab, the route itself draws nothing. */
export function WorkspaceRoutePage() {
  return null;
}
