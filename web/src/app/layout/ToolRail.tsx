import { PanelRightClose, PanelRightOpen } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { useT } from "../../core/i18n/useT.ts";
import { activeModuleStore } from "../../core/ui/activeModuleStore.ts";
import { hotkeyDisplayTokens, hotkeyLabel } from "../../core/ui/hotkeys.ts";
import { hotkeyStore } from "../../core/ui/hotkeyStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { Tooltip } from "../../ui/overlays.tsx";
import type { ModuleDefinition } from "../../core/features/defineModule.ts";

/** The vertical tool rail beside the right panel. */
export function ToolRail({ modules, shownId }: { modules: readonly (ModuleDefinition | null)[]; shownId: string }) {
  const t = useT();
  const { open, side } = uiStore(useShallow((s) => ({ open: s.isRightPanelOpen, side: s.panelSide })));
  const hotkeys = hotkeyStore((s) => s.hotkeys);
  const tooltipSide = side === "right" ? "left" : "right";
  const toggleLabel = open ? t("editor.rail.close_panel") : t("editor.rail.open_panel");
  const ToggleIcon = open === (side === "right") ? PanelRightClose : PanelRightOpen;
  return (
    <nav className="kl-rail" aria-label={t("layout.tools_rail")} data-tour="module-rail" data-tour-id="module-rail">
      <Tooltip label={toggleLabel} side={tooltipSide}>
        <button
          type="button"
          className="kl-rail__button"
          aria-label={toggleLabel}
          aria-expanded={open}
          data-tour="rail-panel-toggle"
          onClick={() => {
            const s = uiStore.getState();
            if (s.isRightPanelOpen) s.setRightPanel(null);
            else s.toggleRightPanel();
          }}
        >
          <ToggleIcon size={18} aria-hidden="true" />
        </button>
      </Tooltip>
      <div className="kl-rail__divider" role="separator" />
      {modules.map((module, i) => {
        if (module === null) return <div key={`divider-${i}`} className="kl-rail__divider" role="separator" data-tour="rail-divider" />;
        const { id, icon: Icon, hotkey } = module;
        const label = t(module.titleKey);
        const active = open && shownId === id;
        const keys = hotkey ? ((hotkeys as Partial<Record<string, string>>)[hotkey.action] ?? hotkey.keys) : null;
        return (
          <Tooltip
            key={id}
            label={label}
            side={tooltipSide}
            shortcut={keys ? hotkeyLabel(hotkeyDisplayTokens(keys, { symbols: true })) : undefined}
          >
            <button
              type="button"
              className="kl-rail__button"
              aria-label={label}
              aria-pressed={active}
              data-tour={`${id}-btn`}
              onClick={() => {
                if (active) uiStore.getState().setRightPanel(null);
                else uiStore.getState().setRightPanel(id);
              }}
            >
              <Icon size={18} aria-hidden="true" />
            </button>
          </Tooltip>
        );
      })}
    </nav>
  );
}

export function useActiveModuleId(): string {
  return activeModuleStore((s) => s.activeId);
}
