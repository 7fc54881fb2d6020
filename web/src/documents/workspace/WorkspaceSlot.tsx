// The workspace's place in the layout: on a tab route it shows the workspace (whose
// code loads then, not with the layout); elsewhere nothing, and its tabs unmount.
import { lazy } from "react";
import { useLocation } from "react-router";
import { tabForRoute } from "../../editor/workspace/workspaceTabsStore.ts";

let shellCode: ReturnType<typeof importShell> | null = null;
const importShell = () => import("./WorkspaceShell.tsx");

/**
 * The workspace's code, fetched once. The document route's page waits for it too, so
 * prefetching that route (at start-up, or when the page is idle) brings the editor with it
 * instead of only after the layout's first render. A failed fetch is tried again next time.
 */
export function loadWorkspaceShell(): ReturnType<typeof importShell> {
  if (!shellCode) {
    shellCode = importShell();
    shellCode.catch(() => {
      shellCode = null;
    });
  }
  return shellCode;
}

const WorkspaceShell = lazy(loadWorkspaceShell);

export function WorkspaceSlot() {
  const { pathname } = useLocation();
  return tabForRoute(pathname) ? <WorkspaceShell /> : null;
}

/** The page of a tab route: the workspace shows the tab, the route itself draws nothing. */
export function WorkspaceRoutePage() {
  return null;
}
