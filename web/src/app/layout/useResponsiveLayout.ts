import { useEffect } from "react";
import { useViewportWidth } from "../../core/ui/useViewportWidth.ts";
import { useShallow } from "zustand/react/shallow";
import { uiStore } from "../../core/ui/uiStore.ts";
import { isRightPanelOverlay, isSidebarCompact } from "./responsive.ts";

export { useViewportWidth };

/** Switches the compact modes of the sidebar and the right panel as the window changes. */
export function useResponsiveLayout(): number {
  const width = useViewportWidth();
  const { sidebarCompact, sidebarOpen, preset } = uiStore(
    useShallow((s) => ({
      sidebarCompact: s.isSidebarCompactMode,
      sidebarOpen: s.isSidebarOpen,
      preset: s.rightPanelWidthPreset,
    })),
  );
  useEffect(() => {
    uiStore.getState().setSidebarCompactMode(isSidebarCompact(width));
  }, [width]);
  useEffect(() => {
    uiStore.getState().setRightPanelCompactMode(isRightPanelOverlay(width, sidebarCompact, sidebarOpen, preset));
  }, [width, sidebarCompact, sidebarOpen, preset]);
  return width;
}
