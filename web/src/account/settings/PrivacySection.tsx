// Settings → Privacy: translation memory, vocabulary capture, search history, then the
// danger zone (data export and account deletion).
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { showErrorToast } from "../../core/api/errorToast.ts";
import { useModuleFlags, useToolFlags } from "../../core/flags/hooks.ts";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { SettingsGroup, SettingsRow, Switch } from "./controls.tsx";
import { DangerZone } from "./DangerZone.tsx";
import { fetchSearchHistoryEnabled, setSearchHistoryEnabled } from "./settingsApi.ts";
import { toastFailure } from "./failure.ts";
import { updateProfile } from "../../core/session/updateProfile.ts";
import { AuthorshipDisclosureDialog } from "../../integrity/index.ts";

function ConsentSwitch({ field, titleKey, subtitleOn, subtitleOff, absentMeans }: {
  field: "translationMemoryConsent" | "vocabCaptureConsent";
  titleKey: string;
  subtitleOn: string;
  subtitleOff: string;
  absentMeans: boolean;
}) {
  const t = useT();
  const stored = authStore((s) => s.user?.[field] ?? null);
  const on = stored ?? absentMeans;
  const [busy, setBusy] = useState(false);
  const change = async (next: boolean) => {
    setBusy(true);
    try {
      await updateProfile({ [field]: next });
      addNotification({
        type: "success",
        title: t(next ? "settings.privacy.toast_enabled_title" : "settings.privacy.toast_disabled_title"),
        message: t(titleKey),
      });
    } catch (error) {
      toastFailure(t("settings.privacy.toast_error_title"), error, t("settings.common.try_again"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <SettingsRow
      title={t(titleKey)}
      subtitle={t(on ? subtitleOn : subtitleOff)}
      control={<Switch label={t(titleKey)} checked={on} disabled={busy} onChange={(next) => void change(next)} />}
    />
  );
}

function SearchHistorySwitch() {
  const t = useT();
  const userId = authStore((s) => s.user?.id ?? "");
  const queryClient = useQueryClient();
  const key = queryKeys.searchHistory(userId);
  const history = useQuery({ queryKey: key, queryFn: ({ signal }) => fetchSearchHistoryEnabled(signal), staleTime: 0, enabled: userId !== "" });
  const [busy, setBusy] = useState(false);
  const change = async (enabled: boolean) => {
    setBusy(true);
    try {
      // A change made for one account never lands on another that signed in since.
      if (authStore.getState().user?.id !== userId) throw new Error(t("settings.privacy.account_changed"));
      await setSearchHistoryEnabled(enabled);
      await queryClient.invalidateQueries({ queryKey: key });
    } catch (error) {
      showErrorToast({
        title: t("settings.privacy.toast_error_title"),
        message: error instanceof Error && error.message === t("settings.privacy.account_changed") ? error.message : t("search.history.failed"),
      });
    } finally {
      setBusy(false);
    }
  };
  const failed = history.isError;
  return (
    <SettingsRow
      title={t("search.history.keep")}
      subtitle={failed ? t("search.history.load_failed") : t("search.history.retention")}
      control={
        failed || history.data === undefined ? null : (
          <Switch label={t("search.history.keep")} checked={history.data} disabled={busy} onChange={(next) => void change(next)} />
        )
      }
    />
  );
}

/** The account default that makes new documents start recording their authorship. */
function AuthorshipCard() {
  const t = useT();
  const queryClient = useQueryClient();
  const on = authStore((s) => s.user?.authorshipProtectionEnabled === true);
  const [busy, setBusy] = useState(false);
  const [disclosing, setDisclosing] = useState(false);
  const change = async (next: boolean) => {
    setBusy(true);
    try {
      await updateProfile({ authorshipProtectionEnabled: next });
      void queryClient.invalidateQueries({ queryKey: queryKeys.user.profile });
      addNotification({
        type: "success",
        title: t(next ? "settings.authorship.toast_enabled_title" : "settings.authorship.toast_disabled_title"),
        message: t(next ? "settings.authorship.toast_enabled_message" : "settings.authorship.toast_disabled_message"),
      });
    } catch (error) {
      toastFailure(t("settings.authorship.toast_error_title"), error, t("settings.common.try_again"));
    } finally {
      setBusy(false);
      setDisclosing(false);
    }
  };
  return (
    <SettingsGroup title={t("settings.privacy.authorship_title")}>
      <SettingsRow
        title={t("settings.authorship.title")}
        subtitle={t(on ? "settings.authorship.subtitle_on" : "settings.authorship.subtitle_off")}
        control={
          <Switch
            label={t("settings.authorship.title")}
            checked={on}
            disabled={busy}
            onChange={(next) => {
              if (!next) return void change(false);
              if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
              setDisclosing(true);
            }}
          />
        }
      />
      <AuthorshipDisclosureDialog open={disclosing} loading={busy} onOpenChange={setDisclosing} onConfirm={() => void change(true)} />
    </SettingsGroup>
  );
}

export function PrivacySection() {
  const t = useT();
  const translate = useToolFlags(["translate"]).flags.translate;
  const pages = useModuleFlags();
  return (
    <div className="ks-section">
      <SettingsGroup>
        {translate !== "off" ? (
          <ConsentSwitch
            field="translationMemoryConsent"
            titleKey="settings.privacy.tm.title"
            subtitleOn="settings.privacy.tm.subtitle_on"
            subtitleOff="settings.privacy.tm.subtitle_off"
            absentMeans={false}
          />
        ) : null}
        {pages.vocabulary !== "off" ? (
          <ConsentSwitch
            field="vocabCaptureConsent"
            titleKey="settings.privacy.vocab.title"
            subtitleOn="settings.privacy.vocab.subtitle_on"
            subtitleOff="settings.privacy.vocab.subtitle_off"
            absentMeans
          />
        ) : null}
        <SearchHistorySwitch />
      </SettingsGroup>
      {pages.authorship !== "off" ? <AuthorshipCard /> : null}
      <DangerZone />
    </div>
  );
}
