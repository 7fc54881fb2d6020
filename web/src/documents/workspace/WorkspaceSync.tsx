// Keeps the route and the workspace's tabs in step: opening a tab route opens its tab,
// choosing a tab shows its route, and the last tab closing leaves for the documents.
// The tabs are the signed-in user's: another user finds their own set.
import { useEffect, useRef } from "react";
import { useLocation, useNavigate } from "react-router";
import { useStore } from "zustand";
import { authStore } from "../../core/session/authStore.ts";
import { tabForRoute, tabRoute, workspaceTabsStore } from "../../editor/workspace/workspaceTabsStore.ts";

export function WorkspaceSync() {
  const location = useLocation();
  const navigate = useNavigate();
  const userId = useStore(authStore, (s) => s.user?.id ?? null);

  useEffect(() => {
    workspaceTabsStore.getState().setProjectId(null);
  }, [userId]);

  const pathname = location.pathname;
  useEffect(() => {
    const tab = tabForRoute(pathname);
    if (tab) workspaceTabsStore.getState().openTab(tab);
  }, [pathname, userId]);

  const path = useRef(pathname);
  path.current = pathname;
  useEffect(
    () =>
      workspaceTabsStore.subscribe((state, previous) => {
        if (state.activeTabId === previous.activeTabId && state.tabs.length === previous.tabs.length) return;
        if (!tabForRoute(path.current)) return;
        const active = state.tabs.find((t) => t.id === state.activeTabId);
        if (!active) {
          if (state.tabs.length === 0 && previous.tabs.length > 0) void navigate("/documents", { replace: true });
          return;
        }
        if (state.activeTabId === previous.activeTabId) return;
        const route = tabRoute(active);
        if (route && route !== path.current) void navigate(route, { replace: true });
      }),
    [navigate],
  );
  return null;
}
