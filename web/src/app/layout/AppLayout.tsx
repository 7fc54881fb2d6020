// The layout of every signed-in page: sidebar (or navigation rail), top bar, the page,
// and the right module panel with its tool rail, docked in a resizable row on wide
// windows and as overlays on narrow ones.
import { useCallback, useEffect, useState } from "react";
import { Group, Panel, Separator, usePanelRef, type Layout, type LayoutChangedMeta } from "react-resizable-panels";
import { Outlet, useLocation } from "react-router";
import { useShallow } from "zustand/react/shallow";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { useT } from "../../core/i18n/useT.ts";
import { activeModuleStore } from "../../core/ui/activeModuleStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { TooltipProvider } from "../../ui/overlays.tsx";
import { whenIdle } from "../../core/ui/idle.ts";
import "./layout.css";
import { useLayoutFlags } from "./layoutFlags.ts";
import type { LayoutParts } from "./featureLayouts.ts";
import { effectiveSurfaceKind, railModules, shownModule, toolFlagKeys, type ModuleState } from "./moduleRules.ts";
import { PANEL_MAX, PANEL_MIN, PANEL_WIDTH, SIDEBAR_MAX, SIDEBAR_MIN, SIDEBAR_WIDTH, overlayPanelWidth } from "./responsive.ts";
import { OverlayResizeHandle, RightPanelHost } from "./RightPanel.tsx";
import { NavRail, SidebarContent } from "./Sidebar.tsx";
import { LayoutPartsProvider, Mounts, Slot } from "./Slot.tsx";
import { ToolRail } from "./ToolRail.tsx";
import { TopBar } from "./TopBar.tsx";
import { LayoutPopover } from "./LayoutPopover.tsx";
import { useGlobalShortcuts } from "./useGlobalShortcuts.ts";
import { useResponsiveLayout } from "./useResponsiveLayout.ts";

type IdleTask = () => void;
const idleTasks = new Set<IdleTask>();

/**
 * Registers work that starts once the signed-in layout is idle (the notification
 * stream, quota query, upload runner). Returns a function that unregisters it.
 */
export function startWhenIdle(task: IdleTask): () => void {
  idleTasks.add(task);
  return () => idleTasks.delete(task);
}

function useIdleStart() {
  useEffect(() => whenIdle(() => idleTasks.forEach((task) => task())), []);
}

function CompactSidebar({ pages }: { pages: Record<string, ModuleState> }) {
  const t = useT();
  const open = uiStore((s) => s.isSidebarOpen);
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") uiStore.getState().setSidebarOpen(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open]);
  if (!open) return null;
  return (
    <>
      <div className="kl-drawer-backdrop" aria-hidden="true" onClick={() => uiStore.getState().setSidebarOpen(false)} />
      <div className="kl-drawer" role="dialog" aria-modal="true" aria-label={t("layout.navigation")}>
        <SidebarContent pages={pages} />
      </div>
    </>
  );
}

export function AppLayout({ parts }: { parts: LayoutParts }) {
  const t = useT();
  const brand = useBrand();
  const location = useLocation();
  const { modules } = parts;
  const flags = useLayoutFlags(toolFlagKeys(modules));
  const viewportWidth = useResponsiveLayout();
  useGlobalShortcuts(flags.pages.search_surface === "off");
  useIdleStart();

  const s = uiStore(
    useShallow((st) => ({
      sidebarOpen: st.isSidebarOpen,
      sidebarCompact: st.isSidebarCompactMode,
      panelOpen: st.isRightPanelOpen,
      panelOverlay: st.isRightPanelCompactMode,
      railHidden: st.railHidden,
      side: st.panelSide,
      preset: st.rightPanelWidthPreset,
      storedWidth: st.rightPanelWidth,
      surfaceKind: st.activeSurface?.kind ?? null,
    })),
  );
  const activeId = activeModuleStore((st) => st.activeId);
  const kind = effectiveSurfaceKind(s.surfaceKind, location.pathname);
  const shown = shownModule(modules, activeId, kind, flags.tools, brand.bilingual);
  const shownDefinition = modules.find((m) => m.id === shown.id);
  const rail = railModules(modules, kind, { flags: flags.tools, reviewEnabled: flags.reviewEnabled });
  const popover = flags.pages.layout_popover === "on";

  // Every route change closes the compact drawer.
  useEffect(() => {
    if (uiStore.getState().isSidebarCompactMode) uiStore.getState().setSidebarOpen(false);
  }, [location.pathname]);

  // Escape closes an overlay panel.
  useEffect(() => {
    if (!s.panelOverlay || !s.panelOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      // An Escape meant for a menu, popover or dialog opened from the panel closes only that.
      const target = e.target instanceof Element ? e.target : null;
      if (target?.closest("[role=menu], [role=dialog], [role=alertdialog], [data-radix-popper-content-wrapper]")) return;
      uiStore.getState().setRightPanelOpen(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [s.panelOverlay, s.panelOpen]);

  const [previewWidth, setPreviewWidth] = useState<number | null>(null);
  const onPreview = useCallback((px: number | null) => setPreviewWidth(px), []);
  const rightPanelRef = usePanelRef();
  const onLayoutChanged = useCallback(
    (_layout: Layout, meta: LayoutChangedMeta) => {
      // Stored once per drag or key press on a separator, never while it moves.
      if (!meta.isUserInteraction) return;
      const px = rightPanelRef.current?.getSize().inPixels;
      if (typeof px === "number" && Math.round(px) !== uiStore.getState().rightPanelWidth) {
        uiStore.getState().setRightPanelWidth(Math.round(px));
      }
    },
    [rightPanelRef],
  );

  const dockedSidebar = !s.sidebarCompact && s.sidebarOpen;
  const showRailStrip = s.panelOverlay ? true : !s.railHidden && !(shown.id === "templates" && s.panelOpen);
  const dockedPanel = !s.panelOverlay && s.panelOpen;
  const overlayWidth = previewWidth ?? overlayPanelWidth(s.storedWidth, s.preset, viewportWidth);
  const dockedDefault = s.preset === "half" ? "50%" : (s.storedWidth ?? PANEL_WIDTH);

  const panelHost = shownDefinition ? <RightPanelHost module={shownDefinition} placeholder={shown.placeholder} /> : null;

  const sidebarToggleWrap = popover ? (node: React.ReactElement) => <LayoutPopover>{node}</LayoutPopover> : undefined;

  const sidebarPart = dockedSidebar
    ? [
        <Panel key="sidebar" id="sidebar" defaultSize={SIDEBAR_WIDTH} minSize={SIDEBAR_MIN} maxSize={SIDEBAR_MAX} groupResizeBehavior="preserve-pixel-size" className="kl-panel">
          <SidebarContent pages={flags.pages} layoutToggle={sidebarToggleWrap} />
        </Panel>,
        <Separator key="sidebar-sep" className="kl-separator" aria-label={t("layout.resize_sidebar")} />,
      ]
    : [];
  const mainPart = (
    <Panel key="main" id="main" minSize={320} className="kl-panel kl-main-panel">
      <TopBar layoutPopover={popover} />
      {/* Above the page, not inside its scroll area: a page sized to the window keeps its status bar in view. */}
      <Slot name="banner" />
      <main id="main-content" className="kl-main" tabIndex={-1}>
        <Outlet />
        <Slot name="workspace" />
      </main>
    </Panel>
  );
  const panelPart = dockedPanel
    ? [
        <Separator key="panel-sep" className="kl-separator" aria-label={t("layout.resize_panel")} />,
        <Panel
          key={`panel-${s.preset}`}
          id="right-panel"
          panelRef={rightPanelRef}
          defaultSize={dockedDefault}
          minSize={PANEL_MIN}
          maxSize={s.preset === "half" ? "70%" : PANEL_MAX}
          groupResizeBehavior="preserve-pixel-size"
          className="kl-panel kl-right-panel"
        >
          {panelHost}
        </Panel>,
      ]
    : [];
  const rowChildren = [...sidebarPart, mainPart, ...panelPart];

  return (
    <LayoutPartsProvider parts={parts}>
    <TooltipProvider>
      <div className="kl-app" data-panel-side={s.side}>
        <a className="kl-skip" href="#main-content">
          {t("a11y.skip_to_main")}
        </a>
        {s.sidebarCompact ? <CompactSidebar pages={flags.pages} /> : null}
        {!s.sidebarCompact && !s.sidebarOpen ? <NavRail pages={flags.pages} /> : null}
        <Group
          orientation="horizontal"
          className="kl-row"
          onLayoutChanged={onLayoutChanged}
        >
          {s.side === "left" ? rowChildren.reverse() : rowChildren}
        </Group>
        {showRailStrip ? <ToolRail modules={rail} shownId={shown.id} /> : null}
        {s.railHidden && !s.panelOverlay ? (
          <button type="button" className="kl-show-rail" onClick={() => uiStore.getState().setRailHidden(false)}>
            {t("layout.showRail")}
          </button>
        ) : null}
        {s.panelOverlay && s.panelOpen ? (
          <>
            <div className="kl-panel-backdrop" aria-hidden="true" onClick={() => uiStore.getState().setRightPanelOpen(false)} />
            <aside className="kl-overlay-panel" style={{ width: overlayWidth }} data-covers-page="">
              <OverlayResizeHandle width={overlayWidth} onPreview={onPreview} viewportWidth={viewportWidth} side={s.side} />
              {panelHost}
            </aside>
          </>
        ) : null}
        <Mounts />
      </div>
    </TooltipProvider>
    </LayoutPartsProvider>
  );
}

export default AppLayout;
