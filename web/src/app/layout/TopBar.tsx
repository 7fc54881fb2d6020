import { ArrowLeft, ArrowRight, BookOpen, Command, FileText, PanelLeftOpen } from "lucide-react";
import { useNavigate } from "react-router";
import { useShallow } from "zustand/react/shallow";
import { isDesktop } from "../../core/desktop/nativeBridge.ts";
import { useT } from "../../core/i18n/useT.ts";
import { useDialogAvailable } from "../../core/ui/dialogs.ts";
import { hotkeyDisplayTokens, hotkeyLabel } from "../../core/ui/hotkeys.ts";
import { hotkeyStore } from "../../core/ui/hotkeyStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { Button } from "../../ui/Button.tsx";
import { Tooltip } from "../../ui/overlays.tsx";
import { Unavailable } from "../../ui/Unavailable.tsx";
import { commandPalette } from "../../core/ui/commandPalette.ts";
import { LayoutPopover } from "./LayoutPopover.tsx";
import { NewMenu } from "./Sidebar.tsx";
import { Slot } from "./Slot.tsx";

/** Top bar: left group, the middle slot (tab strip) and the right slot (page actions). */
export function TopBar({ layoutPopover }: { layoutPopover: boolean }) {
  const t = useT();
  const navigate = useNavigate();
  const { sidebarOpen, compact } = uiStore(useShallow((s) => ({ sidebarOpen: s.isSidebarOpen, compact: s.isSidebarCompactMode })));
  const paletteKey = hotkeyStore((s) => s.hotkeys.commandPalette);
  const paletteBuilt = useDialogAvailable(commandPalette);
  const inShell = isDesktop();
  const expand = (
    <Button variant="ghost" size="iconXs" aria-label={t("layout.expandSidebar")} onClick={() => uiStore.getState().setSidebarOpen(true)}>
      <PanelLeftOpen size={17} aria-hidden="true" />
    </Button>
  );
  return (
    <header className="kl-topbar" data-drag-region="">
      <div className="kl-topbar__left">
        {!sidebarOpen ? (layoutPopover ? <LayoutPopover>{expand}</LayoutPopover> : expand) : null}
        {compact ? (
          <>
            <Tooltip label={t("dashboard.tab.documents")}>
              <Button variant="ghost" size="iconXs" aria-label={t("dashboard.tab.documents")} onClick={() => navigate("/documents")}>
                <FileText size={16} aria-hidden="true" />
              </Button>
            </Tooltip>
            <Tooltip label={t("dashboard.tab.library")}>
              <Button variant="ghost" size="iconXs" aria-label={t("dashboard.tab.library")} onClick={() => navigate("/library")}>
                <BookOpen size={16} aria-hidden="true" />
              </Button>
            </Tooltip>
          </>
        ) : null}
        {!sidebarOpen && !compact ? (
          <>
            {paletteBuilt ? (
              <Button
                variant="ghost"
                size="sm"
                leadingIcon={<Command size={15} />}
                title={`${t("layout.commands")} (${hotkeyLabel(hotkeyDisplayTokens(paletteKey))})`}
                onClick={() => commandPalette.open({ mode: "commands" })}
              >
                {t("layout.commands")}
              </Button>
            ) : (
              <Unavailable reason={t("layout.not_built_control", { control: t("layout.commands") })}>
                <Button variant="ghost" size="sm" leadingIcon={<Command size={15} />}>
                  {t("layout.commands")}
                </Button>
              </Unavailable>
            )}
            <NewMenu />
          </>
        ) : null}
        {inShell ? (
          <>
            <Button variant="ghost" size="iconXs" aria-label={t("common.back")} onClick={() => navigate(-1)}>
              <ArrowLeft size={16} aria-hidden="true" />
            </Button>
            <Button variant="ghost" size="iconXs" aria-label={t("common.forward")} onClick={() => navigate(1)}>
              <ArrowRight size={16} aria-hidden="true" />
            </Button>
          </>
        ) : null}
      </div>
      <div id="global-header-middle-slot" className="kl-topbar__middle">
        <Slot name="topBarMiddle" />
      </div>
      <div id="global-header-right-slot" className="kl-topbar__right">
        <Slot name="topBar" />
      </div>
    </header>
  );
}
