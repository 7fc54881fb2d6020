// Size rules of the signed-in layout.

export const SIDEBAR_COMPACT_MAX = 1180;
export const SIDEBAR_WIDTH = 254;
export const SIDEBAR_MIN = 220;
export const SIDEBAR_MAX = 360;
export const RAIL_WIDTH = 48;
export const PANEL_WIDTH = 600;
export const PANEL_MIN = 320;
export const PANEL_MAX = 900;
export const OVERLAY_PANEL_MIN = 432;
export const MAIN_MIN = 600;
export const HANDLE_STEP = 24;
export const HANDLE_STEP_FAST = 96;

export function isSidebarCompact(viewportWidth: number): boolean {
  return viewportWidth <= SIDEBAR_COMPACT_MAX;
}

/** The narrowest window that still docks the right panel beside the page. */
export function dockedWidthNeeded(sidebarCompact: boolean, sidebarOpen: boolean, preset: "default" | "half"): number {
  const sidebar = sidebarCompact ? 0 : sidebarOpen ? SIDEBAR_WIDTH : RAIL_WIDTH;
  return preset === "half" ? sidebar + 1200 : sidebar + PANEL_WIDTH + MAIN_MIN + RAIL_WIDTH;
}

export function isRightPanelOverlay(
  viewportWidth: number,
  sidebarCompact: boolean,
  sidebarOpen: boolean,
  preset: "default" | "half",
): boolean {
  return viewportWidth <= dockedWidthNeeded(sidebarCompact, sidebarOpen, preset) - 1;
}

export function overlayPanelBounds(viewportWidth: number): { min: number; max: number } {
  const max = viewportWidth - RAIL_WIDTH;
  return { min: Math.min(OVERLAY_PANEL_MIN, max), max };
}

/** The overlay panel's width: stored, else half the window at preset "half", else 600 px; clamped and rounded. */
export function overlayPanelWidth(stored: number | null, preset: "default" | "half", viewportWidth: number): number {
  const { min, max } = overlayPanelBounds(viewportWidth);
  const wanted = stored ?? (preset === "half" ? viewportWidth / 2 : PANEL_WIDTH);
  return Math.round(Math.min(max, Math.max(min, wanted)));
}

/** The width a key press on the panel's resize handle asks for; null for other keys. */
export function handleKeyWidth(
  key: string,
  shift: boolean,
  current: number,
  bounds: { min: number; max: number },
): number | null {
  let next: number;
  if (key === "ArrowLeft") next = current + HANDLE_STEP;
  else if (key === "ArrowRight") next = current - (shift ? HANDLE_STEP_FAST : HANDLE_STEP);
  else if (key === "Home") next = bounds.max;
  else if (key === "End") next = bounds.min;
  else return null;
  return Math.round(Math.min(bounds.max, Math.max(bounds.min, next)));
}

export type LayoutModeName = "split-source" | "split-cowriter" | "focus" | "centered" | "default" | null;

/** The layout mode the current state amounts to (never stored). */
export function currentLayoutMode(s: {
  hasSplit: boolean;
  isSidebarOpen: boolean;
  isRightPanelOpen: boolean;
  railHidden: boolean;
  preset: "default" | "half";
  activeModule: string;
}): LayoutModeName {
  if (s.hasSplit) return "split-source";
  if (s.isRightPanelOpen && s.preset === "half" && s.activeModule === "cowriter") return "split-cowriter";
  if (!s.isSidebarOpen && !s.isRightPanelOpen) return s.railHidden ? "focus" : "centered";
  if (s.isSidebarOpen && s.isRightPanelOpen && !s.railHidden && s.preset === "default") return "default";
  return null;
}
