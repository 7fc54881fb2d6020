import { useEffect, useRef, useState, type ReactElement } from "react";
import { useShallow } from "zustand/react/shallow";
import { useT } from "../../core/i18n/useT.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { activeModuleStore } from "../../core/ui/activeModuleStore.ts";
import { Popover, PopoverAnchor, PopoverContent } from "../../ui/overlays.tsx";
import { currentLayoutMode } from "./responsive.ts";

const OPEN_DELAY_MS = 300;
const CLOSE_DELAY_MS = 160;

function Segment<T extends string>({ label, value, options, onChange }: { label: string; value: T; options: readonly { value: T; label: string }[]; onChange: (v: T) => void }) {
  return (
    <div className="kl-popover-row">
      <span>{label}</span>
      <div className="kl-segment" role="radiogroup" aria-label={label}>
        {options.map((o) => (
          <button key={o.value} type="button" role="radio" aria-checked={value === o.value} className="kl-segment__item" onClick={() => onChange(o.value)}>
            {o.label}
          </button>
        ))}
      </div>
    </div>
  );
}

const MODES = [
  { id: "default", key: "layout.modes.default", hint: "layout.modes.default_hint" },
  { id: "focus", key: "layout.modes.focus", hint: "layout.modes.focus_hint" },
  { id: "centered", key: "layout.modes.centered", hint: "layout.modes.centered_hint" },
  { id: "split-source", key: "layout.modes.split_source", hint: "layout.modes.split_source_hint" },
] as const;

/**
 * Hovering a panel toggle opens, after 300 ms, the layout popover; it closes 160 ms
 * after the pointer leaves both. The toggle itself keeps working as a button.
 */
export function LayoutPopover({ children }: { children: ReactElement }) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const s = uiStore(
    useShallow((st) => ({
      sidebarOpen: st.isSidebarOpen,
      panelOpen: st.isRightPanelOpen,
      railHidden: st.railHidden,
      side: st.panelSide,
      preset: st.rightPanelWidthPreset,
    })),
  );
  const activeModule = activeModuleStore((st) => st.activeId);
  useEffect(() => () => clearTimeout(timer.current), []);
  const schedule = (next: boolean, delay: number) => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setOpen(next), delay);
  };
  const mode = currentLayoutMode({ hasSplit: false, isSidebarOpen: s.sidebarOpen, isRightPanelOpen: s.panelOpen, railHidden: s.railHidden, preset: s.preset, activeModule });
  const ui = () => uiStore.getState();
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverAnchor asChild>
        <span className="kl-popover-anchor" onPointerEnter={() => schedule(true, OPEN_DELAY_MS)} onPointerLeave={() => schedule(false, CLOSE_DELAY_MS)}>
          {children}
        </span>
      </PopoverAnchor>
      <PopoverContent label={t("layout.modes.title")} onPointerEnter={() => clearTimeout(timer.current)} onPointerLeave={() => schedule(false, CLOSE_DELAY_MS)}>
        <div className="kl-popover-grid">
          <button type="button" className="kl-popover-action" onClick={() => ui().setSidebarOpen(!s.sidebarOpen)}>
            {s.sidebarOpen ? t("layout.collapseSidebar") : t("layout.expandSidebar")}
          </button>
          <button
            type="button"
            className="kl-popover-action"
            onClick={() => (s.panelOpen ? ui().setRightPanel(null) : ui().setRightPanel(activeModule || "cowriter"))}
          >
            {s.panelOpen ? t("editor.rail.close_panel") : t("editor.rail.open_panel")}
          </button>
          <button type="button" className="kl-popover-action" onClick={() => ui().setRailHidden(!s.railHidden)}>
            {s.railHidden ? t("layout.showRail") : t("layout.hideRail")}
          </button>
        </div>
        <Segment
          label={t("layout.panel_side")}
          value={s.side}
          options={[
            { value: "left", label: t("layout.panel_side_left") },
            { value: "right", label: t("layout.panel_side_right") },
          ]}
          onChange={(v) => ui().setPanelSide(v)}
        />
        <Segment
          label={t("layout.panel_width")}
          value={s.preset}
          options={[
            { value: "default", label: t("layout.modes.panel_width_default") },
            { value: "half", label: t("layout.modes.panel_width_half") },
          ]}
          onChange={(v) => ui().setRightPanelWidthPreset(v)}
        />
        <p className="kl-popover-title">{t("layout.modes.title")}</p>
        <div className="kl-mode-grid">
          {MODES.map((m) => {
            // Split views need the workspace tabs, which are not built yet.
            const disabled = m.id === "split-source";
            return (
              <button
                key={m.id}
                type="button"
                className="kl-mode"
                aria-pressed={mode === m.id}
                disabled={disabled}
                title={disabled ? t("layout.modes.no_sources") : undefined}
                onClick={() => ui().applyLayoutMode(m.id)}
              >
                <span className="kl-mode__name">{t(m.key)}</span>
                <span className="kl-mode__hint">{t(m.hint)}</span>
              </button>
            );
          })}
        </div>
      </PopoverContent>
    </Popover>
  );
}
