import { ToggleGroup } from "radix-ui";
import { CreditCard, Gift, LogOut, Monitor, Moon, Settings, Sun, UserPlus } from "lucide-react";
import { useNavigate } from "react-router";
import { useShallow } from "zustand/react/shallow";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { signOutCompletely } from "../../core/flags/sessionLink.ts";
import type { ThemeMode } from "../../core/brand/theme.ts";
import { useT } from "../../core/i18n/useT.ts";
import { isApplePlatform } from "../../core/ui/hotkeys.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { authStore } from "../../core/session/authStore.ts";
import { Menu, MenuContent, MenuItem, MenuSeparator, MenuTrigger } from "../../ui/overlays.tsx";

const THEMES: readonly { mode: ThemeMode; key: string; icon: typeof Sun }[] = [
  { mode: "light", key: "layout.account.theme_light", icon: Sun },
  { mode: "dark", key: "layout.account.theme_dark", icon: Moon },
  { mode: "system", key: "layout.account.theme_system", icon: Monitor },
];

/** Light, dark or system; arrow keys move between the three, Enter or Space picks. */
export function ThemeControl() {
  const t = useT();
  const theme = uiStore((s) => s.theme);
  return (
    <ToggleGroup.Root
      type="single"
      className="kl-theme-control"
      value={theme}
      aria-label={t("layout.account.theme")}
      loop
      onValueChange={(value) => {
        if (value) uiStore.getState().setTheme(value as ThemeMode);
      }}
    >
      {THEMES.map(({ mode, key, icon: Icon }) => (
        <ToggleGroup.Item key={mode} value={mode} className="kl-theme-control__item" aria-label={t(key)}>
          <Icon size={14} aria-hidden="true" />
          <span>{t(key)}</span>
        </ToggleGroup.Item>
      ))}
    </ToggleGroup.Root>
  );
}

function initials(name: string): string {
  return name
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((part) => part[0]!.toUpperCase())
    .join("");
}

export function AccountMenu({ compact = false }: { compact?: boolean }) {
  const t = useT();
  const navigate = useNavigate();
  const runtime = useRuntimeConfig();
  const { name, email, betaStatus } = authStore(
    useShallow((s) => ({ name: s.user?.name || t("layout.account.default_name"), email: s.user?.email ?? "", betaStatus: s.user?.betaStatus })),
  );
  return (
    <Menu>
      <MenuTrigger asChild>
        <button type="button" className="kl-account" data-compact={compact ? "" : undefined} aria-label={t("layout.account.menu")}>
          <span className="kl-account__avatar" aria-hidden="true">{initials(name) || "U"}</span>
          {compact ? null : (
            <span className="kl-account__who">
              <span className="kl-account__name">{name}</span>
              <span className="kl-account__email">{email}</span>
            </span>
          )}
        </button>
      </MenuTrigger>
      <MenuContent side="top" align="start">
        <MenuItem icon={<Settings size={15} />} hint={isApplePlatform() ? "⌘," : "Ctrl+,"} onSelect={() => uiStore.getState().openSettingsModal("general")}>
          {t("layout.account.settings")}
        </MenuItem>
        <div className="kl-account__theme" onKeyDown={(e) => e.stopPropagation()}>
          <span>{t("layout.account.theme")}</span>
          <ThemeControl />
        </div>
        <MenuItem icon={<CreditCard size={15} />} onSelect={() => navigate("/billing")}>
          {t("layout.account.billing")}
        </MenuItem>
        {runtime.referralEnabled ? (
          <MenuItem icon={<Gift size={15} />} onSelect={() => navigate("/referral")}>
            {t("layout.account.refer")}
          </MenuItem>
        ) : null}
        {runtime.betaInviteEnabled && betaStatus === "beta_active" ? (
          <MenuItem icon={<UserPlus size={15} />} onSelect={() => uiStore.getState().openSettingsModal("invite")}>
            {t("layout.account.invite_beta")}
          </MenuItem>
        ) : null}
        <MenuSeparator />
        <MenuItem icon={<LogOut size={15} />} onSelect={() => void signOutCompletely()}>
          {t("layout.account.log_out")}
        </MenuItem>
      </MenuContent>
    </Menu>
  );
}
