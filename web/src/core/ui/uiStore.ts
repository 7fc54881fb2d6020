// The layout of the signed-in app: the sidebar and the right panel (open, compact,
// width, side, the rail), and the surface the main area shows. The panel's sizes and
// side are the writer's preferences (core/preferences); the rest starts afresh at
// every load. Other state lives with its feature: dialogs (dialogs.ts), toasts
// (toastStore.ts), appearance and language (interfaceStore.ts), hotkeys and highlight
// layers (their stores here).
import { create } from "zustand";
import { registeredModule } from "../features/moduleRegistry.ts";
import { definePreferences, pref } from "../preferences/preferences.ts";
import { activeModuleStore } from "./activeModuleStore.ts";
import { setHighlightLayer } from "./highlightLayerStore.ts";

export type PanelSide = "right" | "left";
export type RightPanelWidthPreset = "default" | "half";

/** What the main area shows; two surfaces are the same when every field is equal. */
export type ActiveSurface =
  | { kind: "document"; documentId: string }
  | { kind: "pdf"; sourceId: string }
  | { kind: "graph" }
  | { kind: "search" }
  | { kind: "certificates" }
  | { kind: "assistant"; sessionId: string | null }
  | { kind: "projects" }
  | { kind: "project"; projectId: string }
  | { kind: "tags" }
  | { kind: "vocabulary" };

const layoutPreferences = definePreferences({
  rightPanelWidth: pref.numberOrNull(),
  railHidden: pref.boolean(false),
  rightPanelWidthPreset: pref.oneOf<RightPanelWidthPreset>(["default", "half"], "default"),
  panelSide: pref.oneOf<PanelSide>(["right", "left"], "right"),
  /** The modules the writer has opened at least once. */
  engagedModules: pref.stringSet(),
});

export type LayoutPreferences = ReturnType<typeof layoutPreferences.defaults>;

export interface LayoutShellState {
  isSidebarOpen: boolean;
  isRightPanelOpen: boolean;
  isSidebarCompactMode: boolean;
  isRightPanelCompactMode: boolean;
  sidebarDesktopOpen: boolean;
  rightPanelDesktopOpen: boolean;
  activeSurface: ActiveSurface | null;
}

export interface LayoutActions {
  toggleSidebar: () => void;
  setSidebarOpen: (open: boolean) => void;
  setSidebarCompactMode: (on: boolean) => void;
  toggleRightPanel: () => void;
  setRightPanelOpen: (open: boolean) => void;
  setRightPanelCompactMode: (on: boolean) => void;
  setRightPanelWidth: (px: number | null) => void;
  /** Opens a module in the right panel (switching its highlight layer on), or closes the panel with null. */
  setRightPanel: (moduleId: string | null) => void;
  toggleZenMode: () => void;
  setRailHidden: (hidden: boolean) => void;
  setRightPanelWidthPreset: (preset: RightPanelWidthPreset) => void;
  setPanelSide: (side: PanelSide) => void;
  applyLayoutMode: (mode: string) => void;
  setActiveSurface: (surface: ActiveSurface | null) => void;
  releaseActiveSurface: (surface: ActiveSurface) => void;
}

export type UiState = LayoutPreferences & LayoutShellState & LayoutActions;

function sameSurface(a: ActiveSurface, b: ActiveSurface): boolean {
  const ra = a as unknown as Record<string, unknown>;
  const rb = b as unknown as Record<string, unknown>;
  const keys = new Set([...Object.keys(ra), ...Object.keys(rb)]);
  return [...keys].every((k) => ra[k] === rb[k]);
}

function initialShellState(): LayoutShellState {
  return {
    isSidebarOpen: true,
    isRightPanelOpen: true,
    isSidebarCompactMode: false,
    isRightPanelCompactMode: false,
    sidebarDesktopOpen: true,
    rightPanelDesktopOpen: true,
    activeSurface: null,
  };
}

export const uiStore = create<UiState>()((set, get) => {
  /** Desktop-open memory follows the panels outside compact modes. */
  const withDesktopMemory = (next: Partial<UiState>): Partial<UiState> => {
    const s = { ...get(), ...next };
    return {
      ...next,
      // A width chosen for one preset means nothing for the other.
      ...(next.rightPanelWidthPreset && next.rightPanelWidthPreset !== get().rightPanelWidthPreset
        ? { rightPanelWidth: null }
        : {}),
      ...(s.isSidebarCompactMode ? {} : { sidebarDesktopOpen: s.isSidebarOpen }),
      ...(s.isRightPanelCompactMode ? {} : { rightPanelDesktopOpen: s.isRightPanelOpen }),
    };
  };

  const setSidebarOpen = (open: boolean) => {
    const s = get();
    if (s.isSidebarCompactMode) {
      set({ isSidebarOpen: open, ...(open && s.isRightPanelCompactMode ? { isRightPanelOpen: false } : {}) });
    } else {
      set({ isSidebarOpen: open, sidebarDesktopOpen: open });
    }
  };
  const setRightPanelOpen = (open: boolean) => {
    const s = get();
    if (s.isRightPanelCompactMode) {
      set({ isRightPanelOpen: open, ...(open && s.isSidebarCompactMode ? { isSidebarOpen: false } : {}) });
    } else {
      set({ isRightPanelOpen: open, rightPanelDesktopOpen: open });
    }
  };

  return {
    ...layoutPreferences.restored(),
    ...initialShellState(),

    toggleSidebar: () => setSidebarOpen(!get().isSidebarOpen),
    setSidebarOpen,
    setSidebarCompactMode: (on) => {
      const s = get();
      if (s.isSidebarCompactMode === on) return;
      if (on) set({ isSidebarCompactMode: true, sidebarDesktopOpen: s.isSidebarOpen, isSidebarOpen: false });
      else set({ isSidebarCompactMode: false, isSidebarOpen: s.sidebarDesktopOpen });
    },
    toggleRightPanel: () => setRightPanelOpen(!get().isRightPanelOpen),
    setRightPanelOpen,
    setRightPanelCompactMode: (on) => {
      const s = get();
      if (s.isRightPanelCompactMode === on) return;
      if (on) {
        set({ isRightPanelCompactMode: true, rightPanelDesktopOpen: s.isRightPanelOpen, isRightPanelOpen: false });
      } else {
        set({ isRightPanelCompactMode: false, isRightPanelOpen: s.rightPanelDesktopOpen });
      }
    },
    setRightPanelWidth: (px) => set({ rightPanelWidth: typeof px === "number" && Number.isFinite(px) ? px : null }),
    setRightPanel: (moduleId) => {
      const s = get();
      if (moduleId === null) {
        set({ isRightPanelOpen: false, ...(s.isRightPanelCompactMode ? {} : { rightPanelDesktopOpen: false }) });
        return;
      }
      activeModuleStore.getState().setActiveId(moduleId);
      const layer = registeredModule(moduleId)?.highlightLayer;
      if (layer) setHighlightLayer(layer, true);
      set({
        isRightPanelOpen: true,
        ...(s.engagedModules.includes(moduleId) ? {} : { engagedModules: [...s.engagedModules, moduleId] }),
        ...(s.isRightPanelCompactMode
          ? s.isSidebarCompactMode
            ? { isSidebarOpen: false }
            : {}
          : { rightPanelDesktopOpen: true }),
      });
    },
    toggleZenMode: () => {
      const s = get();
      const zen = !s.isSidebarOpen && !s.isRightPanelOpen && s.railHidden;
      set(withDesktopMemory({ isSidebarOpen: zen, isRightPanelOpen: zen, railHidden: !zen }));
    },
    setRailHidden: (railHidden) => set({ railHidden }),
    setRightPanelWidthPreset: (rightPanelWidthPreset) => {
      if (rightPanelWidthPreset !== get().rightPanelWidthPreset) set({ rightPanelWidthPreset, rightPanelWidth: null });
    },
    setPanelSide: (panelSide) => set({ panelSide }),
    applyLayoutMode: (mode) => {
      const s = get();
      if (mode === "focus") {
        set(withDesktopMemory({ isSidebarOpen: false, isRightPanelOpen: false, railHidden: true }));
      } else if (mode === "centered") {
        set(withDesktopMemory({ isSidebarOpen: false, isRightPanelOpen: false, railHidden: false }));
      } else if (mode === "split-cowriter") {
        set(withDesktopMemory({ railHidden: false, rightPanelWidthPreset: "half" }));
      } else {
        set(
          withDesktopMemory({
            isSidebarOpen: s.isSidebarCompactMode ? s.isSidebarOpen : true,
            isRightPanelOpen: s.isRightPanelCompactMode ? s.isRightPanelOpen : true,
            railHidden: false,
            rightPanelWidthPreset: "default",
          }),
        );
      }
    },

    setActiveSurface: (activeSurface) => set({ activeSurface }),
    releaseActiveSurface: (surface) => {
      const current = get().activeSurface;
      if (current && sameSurface(current, surface)) set({ activeSurface: null });
    },
  };
});
layoutPreferences.persistFrom(uiStore);

export const useUiStore = uiStore;
