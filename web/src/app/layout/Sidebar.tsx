import { Command, PanelLeftClose, Plus } from "lucide-react";
import { NavLink, useNavigate } from "react-router";
import { useBrand, BrandLogo } from "../../core/brand/BrandContext.tsx";
import { useT } from "../../core/i18n/useT.ts";
import { useDialogAvailable } from "../../core/ui/dialogs.ts";
import { hotkeyDisplayTokens, hotkeyLabel } from "../../core/ui/hotkeys.ts";
import { hotkeyStore } from "../../core/ui/hotkeyStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { Button } from "../../ui/Button.tsx";
import { KbdGroup } from "../../ui/basics.tsx";
import { Menu, MenuContent, MenuItem, MenuTrigger, Tooltip } from "../../ui/overlays.tsx";
import { Unavailable } from "../../ui/Unavailable.tsx";
import { canUse } from "../../billing/index.ts";
import { AccountMenu } from "./AccountMenu.tsx";
import { commandPalette } from "../../core/ui/commandPalette.ts";
import { NavBadge } from "../../core/ui/navBadges.tsx";
import { NAV_ITEMS, NEW_ITEMS, type NavItem, type NewItem } from "./navItems.ts";
import { Slot } from "./Slot.tsx";
import type { ModuleState } from "./moduleRules.ts";

/** "New document" leads to the plans instead once the documents quota is used up. */
function newItemTarget(item: NewItem): string {
  return item.id === "document" && !canUse("documents") ? "/billing" : item.to;
}

function visibleNav(pages: Record<string, ModuleState>): NavItem[] {
  return NAV_ITEMS.filter((item) => pages[item.flag] !== "off");
}

function useHotkeyTokens() {
  const hotkeys = hotkeyStore((s) => s.hotkeys);
  return (action?: string) => {
    const hotkey = action ? hotkeys[action] : undefined;
    return hotkey ? hotkeyDisplayTokens(hotkey) : [];
  };
}

/** The sidebar's content, docked or in the compact drawer. */
export function SidebarContent({ pages, layoutToggle }: { pages: Record<string, ModuleState>; layoutToggle?: (node: React.ReactElement) => React.ReactNode }) {
  const t = useT();
  const brand = useBrand();
  const navigate = useNavigate();
  const keys = useHotkeyTokens();
  const paletteBuilt = useDialogAvailable(commandPalette);
  const collapse = (
    <Button
      variant="ghost"
      size="iconXs"
      aria-label={t("layout.collapseSidebar")}
      onClick={() => uiStore.getState().setSidebarOpen(false)}
    >
      <PanelLeftClose size={17} aria-hidden="true" />
    </Button>
  );
  return (
    <div className="kl-sidebar">
      <div className="kl-sidebar__header">
        <span className="kl-sidebar__brand">
          <BrandLogo size="sm" />
          <span>{brand.name}</span>
        </span>
        {paletteBuilt ? (
          <Tooltip label={t("layout.commands")} shortcut={hotkeyLabel(keys("commandPalette"))}>
            <Button variant="ghost" size="iconXs" aria-label={t("layout.commands")} onClick={() => commandPalette.open({ mode: "commands" })}>
              <Command size={16} aria-hidden="true" />
            </Button>
          </Tooltip>
        ) : (
          <Unavailable reason={t("layout.not_built_control", { control: t("layout.commands") })}>
            <Button variant="ghost" size="iconXs" aria-label={t("layout.commands")}>
              <Command size={16} aria-hidden="true" />
            </Button>
          </Unavailable>
        )}
        {layoutToggle ? layoutToggle(collapse) : collapse}
      </div>
      <nav className="kl-sidebar__body" aria-label={t("layout.navigation")}>
        <p className="kl-sidebar__section">{t("sidebar.new")}</p>
        <ul className="kl-sidebar__list">
          {NEW_ITEMS.map((item) => {
            const Icon = item.icon;
            const hint = t(item.hintKey);
            const tokens = keys(item.hotkey);
            return (
              <li key={item.id}>
                <button
                  type="button"
                  className="kl-sidebar__row"
                  title={tokens.length ? `${hint} (${tokens.join("+")})` : hint}
                  onClick={() => navigate(newItemTarget(item))}
                  data-tour-id={item.id === "document" ? "new-document-btn" : undefined}
                >
                  <Icon size={16} aria-hidden="true" />
                  <span>{t(item.labelKey)}</span>
                </button>
              </li>
            );
          })}
        </ul>
        <ul className="kl-sidebar__list kl-sidebar__nav">
          {visibleNav(pages).map((item) => {
            const Icon = item.icon;
            return (
              <li key={item.id}>
                <NavLink to={item.to} className="kl-sidebar__row">
                  <Icon size={16} aria-hidden="true" />
                  <span>{t(item.labelKey)}</span>
                  <NavBadge navId={item.id} />
                </NavLink>
              </li>
            );
          })}
        </ul>
      </nav>
      <div className="kl-sidebar__footer">
        <Slot name="sidebarFooter" />
        <AccountMenu />
      </div>
    </div>
  );
}

/** The narrow rail shown while the sidebar is closed on a wide window. */
export function NavRail({ pages }: { pages: Record<string, ModuleState> }) {
  const t = useT();
  return (
    <nav className="kl-navrail" aria-label={t("layout.navigation")}>
      <span className="kl-navrail__mark">
        <BrandLogo size="md" />
      </span>
      {visibleNav(pages).map((item) => {
        const Icon = item.icon;
        const label = t(item.labelKey);
        return (
          <Tooltip key={item.id} label={label} side="right">
            <NavLink to={item.to} className="kl-navrail__link" aria-label={label}>
              <Icon size={18} aria-hidden="true" />
              <NavBadge navId={item.id} />
            </NavLink>
          </Tooltip>
        );
      })}
      <span className="kl-navrail__spacer" />
      <Slot name="navRail" />
      <AccountMenu compact />
    </nav>
  );
}

/** The New menu of the top bar, while the sidebar is closed on a wide window. */
export function NewMenu() {
  const t = useT();
  const navigate = useNavigate();
  const keys = useHotkeyTokens();
  return (
    <Menu>
      <MenuTrigger asChild>
        <Button variant="soft_primary" size="sm" leadingIcon={<Plus size={15} />} data-tour="new-document-btn" data-tour-id="new-document-btn">
          {t("sidebar.new")}
        </Button>
      </MenuTrigger>
      <MenuContent>
        {NEW_ITEMS.map((item) => {
          const Icon = item.icon;
          return (
            <MenuItem key={item.id} icon={<Icon size={15} />} hint={<KbdGroup keys={keys(item.hotkey)} />} onSelect={() => navigate(newItemTarget(item))}>
              <span className="kl-menu-two-line">
                <span>{t(item.labelKey)}</span>
                <span className="kl-menu-two-line__hint">{t(item.hintKey)}</span>
              </span>
            </MenuItem>
          );
        })}
      </MenuContent>
    </Menu>
  );
}
