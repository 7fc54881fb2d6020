// Settings → Security: personal API keys (where the API is switched on) and the
// devices signed in to the account.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Laptop, Monitor, Smartphone } from "lucide-react";
import { useState } from "react";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { useModuleFlags } from "../../core/flags/hooks.ts";
import { useT, useInterfaceLanguage } from "../../core/i18n/useT.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Button } from "../../ui/Button.tsx";
import { ConfirmDialog } from "../../ui/overlays.tsx";
import { apiKeySecretStore, setCreatedApiKeySecret } from "../dialogs.ts";
import { SettingsGroup } from "./controls.tsx";
import { deviceKind, lastSeen, sessionCountKey } from "./deviceSessions.ts";
import {
  API_KEY_SCOPES,
  createApiKey,
  deleteApiKey,
  fetchApiKeys,
  fetchDeviceSessions,
  revokeDeviceSession,
  revokeOtherDeviceSessions,
  type ApiKey,
} from "./settingsApi.ts";
import { messageOf, toastFailure } from "./failure.ts";

function ApiKeys() {
  const t = useT();
  const queryClient = useQueryClient();
  const keys = useQuery({ queryKey: queryKeys.user.apiKeys, queryFn: ({ signal }) => fetchApiKeys(signal) });
  const secret = apiKeySecretStore((s) => s.createdApiKeySecret);
  const [name, setName] = useState(() => t("settings.api_keys.default_name"));
  const [doomed, setDoomed] = useState<ApiKey | null>(null);
  const create = useMutation({
    mutationFn: () => createApiKey(name.trim() || t("settings.api_keys.default_name")),
    onSuccess: ({ secret: fresh }) => {
      setCreatedApiKeySecret(fresh);
      void queryClient.invalidateQueries({ queryKey: queryKeys.user.apiKeys });
      addNotification({ type: "success", title: t("settings.api_keys.created_title"), message: t("settings.api_keys.created_message") });
    },
    onError: (error) => toastFailure(t("settings.api_keys.create_failed_title"), error, t("settings.common.try_again")),
  });
  const remove = useMutation({
    mutationFn: (key: ApiKey) => deleteApiKey(key.id),
    onSuccess: () => {
      setDoomed(null);
      void queryClient.invalidateQueries({ queryKey: queryKeys.user.apiKeys });
      addNotification({ type: "success", title: t("settings.api_keys.deleted_title"), message: t("settings.api_keys.deleted_message") });
    },
    onError: (error) => toastFailure(t("settings.api_keys.delete_failed_title"), error, t("settings.common.try_again")),
  });
  const copy = async () => {
    if (!secret) return;
    try {
      if (!navigator.clipboard) throw new Error("no clipboard");
      await navigator.clipboard.writeText(secret);
      addNotification({ type: "success", title: t("settings.api_keys.copied") });
    } catch {
      addNotification({ type: "error", title: t("settings.api_keys.copy_failed") });
    }
  };
  return (
    <SettingsGroup title={t("settings.api_keys.title")} description={t("settings.api_keys.description", { scopes: API_KEY_SCOPES.join(", ") })}>
      <div className="ks-inline-form">
        <label className="ks-field">
          <span>{t("settings.api_keys.name_label")}</span>
          <input className="k-input" value={name} maxLength={80} onChange={(e) => setName(e.target.value)} />
        </label>
        <Button variant="brand" size="sm" disabled={create.isPending} onClick={() => create.mutate()}>
          {create.isPending ? t("settings.api_keys.creating") : t("settings.api_keys.create_button")}
        </Button>
      </div>
      {secret ? (
        <div className="ks-warning" role="alert" data-testid="api-key-secret">
          <strong>{t("settings.api_keys.secret_warning_title")}</strong>
          <p>{t("settings.api_keys.secret_warning_body")}</p>
          <code className="ks-secret">{secret}</code>
          <div className="ks-actions ks-actions--start">
            <Button variant="outline" size="sm" onClick={() => void copy()}>
              {t("settings.api_keys.copy_action")}
            </Button>
            <Button variant="ghost" size="sm" onClick={() => setCreatedApiKeySecret(null)}>
              {t("settings.api_keys.dismiss_action")}
            </Button>
          </div>
        </div>
      ) : null}
      {keys.data && keys.data.length === 0 ? <p className="ks-muted">{t("settings.api_keys.empty")}</p> : null}
      <ul className="ks-list">
        {(keys.data ?? []).map((key) => (
          <li key={key.id} className="ks-list__item">
            <div className="ks-list__text">
              <strong>{key.name}</strong>
              <span className="ks-muted">
                {key.prefix} · {key.scopes.join(", ")}
              </span>
            </div>
            <Button variant="ghost" size="sm" onClick={() => setDoomed(key)}>
              {t("settings.api_keys.delete_action")}
            </Button>
          </li>
        ))}
      </ul>
      <ConfirmDialog
        open={doomed !== null}
        onOpenChange={(open) => (open ? undefined : setDoomed(null))}
        title={t("settings.api_keys.delete_confirm_title")}
        description={t("settings.api_keys.delete_confirm_message", { name: doomed?.name ?? "" })}
        tone="destructive"
        cancelLabel={t("settings.account.cancel")}
        confirmLabel={remove.isPending ? t("settings.api_keys.deleting") : t("settings.api_keys.delete_confirm_action")}
        confirmDisabled={remove.isPending}
        onConfirm={() => {
          if (doomed) remove.mutate(doomed);
        }}
      />
    </SettingsGroup>
  );
}

const DEVICE_ICON = { phone: Smartphone, laptop: Laptop, desktop: Monitor } as const;

function DeviceSessions() {
  const t = useT();
  const language = useInterfaceLanguage();
  const queryClient = useQueryClient();
  const sessions = useQuery({ queryKey: queryKeys.user.sessions, queryFn: ({ signal }) => fetchDeviceSessions(signal) });
  const [error, setError] = useState<string | null>(null);
  const reread = () => queryClient.invalidateQueries({ queryKey: queryKeys.user.sessions });
  const revoke = useMutation({
    mutationFn: revokeDeviceSession,
    onSuccess: () => {
      setError(null);
      void reread();
      addNotification({ type: "success", title: t("settings.sessions.revoked_title"), message: t("settings.sessions.revoked_message") });
    },
    onError: (e) => {
      setError(messageOf(e) ?? t("settings.sessions.revoke_failed_default"));
      toastFailure(t("settings.sessions.revoke_failed_title"), e, t("settings.sessions.revoke_failed_default"));
    },
  });
  const revokeOthers = useMutation({
    mutationFn: revokeOtherDeviceSessions,
    onSuccess: () => {
      setError(null);
      void reread();
      addNotification({ type: "success", title: t("settings.sessions.revoke_all_done_title"), message: t("settings.sessions.revoke_all_done_message") });
    },
    onError: (e) => {
      setError(messageOf(e) ?? t("settings.sessions.revoke_all_failed_default"));
      toastFailure(t("settings.sessions.revoke_all_failed_title"), e, t("settings.sessions.revoke_all_failed_default"));
    },
  });

  if (sessions.isPending) return <p className="ks-muted">{t("settings.sessions.loading")}</p>;
  if (sessions.isError) return <p className="ks-alert">{t("settings.sessions.load_failed")}</p>;
  const active = sessions.data.filter((s) => !s.revokedAt);
  const others = active.filter((s) => !s.isCurrent);
  const now = Date.now();
  return (
    <SettingsGroup title={t("settings.sessions.active_devices")} description={t(sessionCountKey(active.length), { count: active.length })}>
      {error ? (
        <p className="ks-alert" role="alert">
          {error}
        </p>
      ) : null}
      <ul className="ks-list">
        {active.map((session) => {
          const Icon = DEVICE_ICON[deviceKind(session.deviceLabel)];
          const label = session.deviceLabel || t("settings.sessions.unknown_device");
          const seen = lastSeen(session.lastUsedAt, now, language);
          const details = [
            session.ipLast || t("settings.sessions.unknown_ip"),
            session.countryFirst,
            t("settings.sessions.last_seen", { when: seen.key ? t(seen.key, { count: seen.count ?? 0 }) : seen.text }),
          ].filter(Boolean);
          return (
            <li key={session.id} className="ks-list__item" data-session={session.id}>
              <Icon size={18} aria-hidden="true" className="ks-list__icon" />
              <div className="ks-list__text">
                <strong>
                  {label}
                  {session.isCurrent ? <span className="ks-badge">{t("settings.sessions.this_device")}</span> : null}
                </strong>
                <span className="ks-muted">{details.join(" · ")}</span>
              </div>
              {session.isCurrent ? null : (
                <Button
                  variant="ghost"
                  size="sm"
                  disabled={revoke.isPending}
                  aria-label={t("settings.sessions.revoke_label", { label: session.deviceLabel || session.id })}
                  onClick={() => revoke.mutate(session.id)}
                >
                  {t("settings.sessions.revoke")}
                </Button>
              )}
            </li>
          );
        })}
      </ul>
      <Button variant="outline" size="sm" disabled={others.length === 0 || revokeOthers.isPending} onClick={() => revokeOthers.mutate()}>
        {t("settings.sessions.sign_out_others")}
      </Button>
    </SettingsGroup>
  );
}

export function SecuritySection() {
  const t = useT();
  const api = useModuleFlags().api;
  return (
    <div className="ks-section">
      {api === "on" ? (
        <>
          <h3 className="ks-subheading">{t("settings.api_keys.api_access")}</h3>
          <ApiKeys />
        </>
      ) : null}
      <DeviceSessions />
    </div>
  );
}
