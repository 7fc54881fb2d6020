import { useEffect, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { uiStore } from "../../core/ui/uiStore.ts";
import { isRightPanelOverlay, isSidebarCompact } from "./responsive.ts";

export function useViewportWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}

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
