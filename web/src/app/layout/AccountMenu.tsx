import { DropdownMenu } from "radix-ui";
import { CreditCard, Gift, LogOut, Monitor, Moon, Settings, Sun, UserPlus } from "lucide-react";
import { useRef } from "react";
import { useNavigate } from "react-router";
import { useShallow } from "zustand/react/shallow";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { signOutCompletely } from "../../core/flags/sessionLink.ts";
import type { ThemeMode } from "../../core/brand/theme.ts";
import { useT } from "../../core/i18n/useT.ts";
import { useDialogAvailable } from "../../core/ui/dialogs.ts";
import { isApplePlatform } from "../../core/ui/hotkeys.ts";
import { interfaceStore } from "../../core/ui/interfaceStore.ts";
import { initials, settingsDialog } from "../../account/index.ts";
import { authStore } from "../../core/session/authStore.ts";
import { Menu, MenuContent, MenuItem, MenuSeparator, MenuTrigger } from "../../ui/overlays.tsx";

const THEMES: readonly { mode: ThemeMode; key: string; icon: typeof Sun }[] = [
  { mode: "light", key: "layout.account.theme_light", icon: Sun },
  { mode: "dark", key: "layout.account.theme_dark", icon: Moon },
  { mode: "system", key: "layout.account.theme_system", icon: Monitor },
];

/**
 * The menu row "Theme" with its three-way control: Left and Right arrows cycle,
 * Enter or Space advances, a click on a segment picks it. The menu stays open.
 */
function ThemeMenuItem() {
  const t = useT();
  const theme = interfaceStore((s) => s.theme);
  const index = Math.max(0, THEMES.findIndex((x) => x.mode === theme));
  const pick = (i: number) => interfaceStore.getState().setTheme(THEMES[(i + THEMES.length) % THEMES.length]!.mode);
  const current = t(THEMES[index]!.key);
  // A pointer on one segment picks that segment; any other activation advances.
  const segment = useRef<number | null>(null);
  return (
    <DropdownMenu.Item
      className="k-menu__item kl-account__theme"
      aria-label={`${t("layout.account.theme")}: ${current}`}
      onSelect={(event) => {
        event.preventDefault();
        pick(segment.current ?? index + 1);
        segment.current = null;
      }}
      onKeyDown={(event) => {
        if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
        event.preventDefault();
        event.stopPropagation();
        pick(index + (event.key === "ArrowRight" ? 1 : -1));
      }}
    >
      <span className="k-menu__label">{t("layout.account.theme")}</span>
      <span className="kl-theme-control" aria-hidden="true">
        {THEMES.map(({ mode, key, icon: Icon }, i) => (
          <span
            key={mode}
            className="kl-theme-control__item"
            data-state={mode === theme ? "on" : "off"}
            onPointerDown={() => {
              segment.current = i;
            }}
          >
            <Icon size={13} />
            {t(key)}
          </span>
        ))}
      </span>
    </DropdownMenu.Item>
  );
}

export function AccountMenu({ compact = false }: { compact?: boolean }) {
  const t = useT();
  const navigate = useNavigate();
  const runtime = useRuntimeConfig();
  const settingsBuilt = useDialogAvailable(settingsDialog);
  const settingsMissing = settingsBuilt ? undefined : t("layout.not_built_control", { control: t("layout.account.settings") });
  const { name, email, betaStatus, avatarUrl } = authStore(
    useShallow((s) => ({
      name: s.user?.name || t("layout.account.default_name"),
      email: s.user?.email ?? "",
      betaStatus: s.user?.betaStatus,
      avatarUrl: s.user?.avatarUrl ?? null,
    })),
  );
  return (
    <Menu>
      <MenuTrigger asChild>
        <button type="button" className="kl-account" data-compact={compact ? "" : undefined} aria-label={t("layout.account.menu")}>
          {avatarUrl ? (
            <img className="kl-account__avatar" src={avatarUrl} alt="" />
          ) : (
            <span className="kl-account__avatar" aria-hidden="true">{initials(name) || "U"}</span>
          )}
          {compact ? null : (
            <span className="kl-account__who">
              <span className="kl-account__name">{name}</span>
              <span className="kl-account__email">{email}</span>
            </span>
          )}
        </button>
      </MenuTrigger>
      <MenuContent side="top" align="start">
        <MenuItem
          icon={<Settings size={15} />}
          hint={isApplePlatform() ? "⌘," : "Ctrl+,"}
          unavailable={settingsMissing}
          onSelect={() => settingsDialog.open({ section: "general" })}
        >
          {t("layout.account.settings")}
        </MenuItem>
        <ThemeMenuItem />
        <MenuItem icon={<CreditCard size={15} />} onSelect={() => navigate("/billing")}>
          {t("layout.account.billing")}
        </MenuItem>
        {runtime.referralEnabled ? (
          <MenuItem icon={<Gift size={15} />} onSelect={() => navigate("/referral")}>
            {t("layout.account.refer")}
          </MenuItem>
        ) : null}
        {runtime.betaInviteEnabled && betaStatus === "beta_active" ? (
          <MenuItem
            icon={<UserPlus size={15} />}
            unavailable={settingsBuilt ? undefined : t("layout.not_built_control", { control: t("layout.account.invite_beta") })}
            onSelect={() => settingsDialog.open({ section: "invite" })}
          >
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
