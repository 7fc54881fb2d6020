// The workspace's place in the layout: on a tab route it shows the workspace (whose
// code loads then, not with the layout); elsewhere nothing, and its tabs unmount.
import { lazy } from "react";
import { useLocation } from "react-router";
import { tabForRoute } from "../../editor/workspace/workspaceTabsStore.ts";

const WorkspaceShell = lazy(() => import("./WorkspaceShell.tsx"));

export function WorkspaceSlot() {
  const { pathname } = useLocation();
  return tabForRoute(pathname) ? <WorkspaceShell /> : null;
}

/** The page of a tab route: the workspace shows the tab, the route itself draws nothing. */
export function WorkspaceRoutePage() {
  return null;
}
