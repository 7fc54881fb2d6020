// Zotero and Mendeley in the settings: connect (a Zotero key typed once and never kept;
// Mendeley's consent page in the browser), sync, automatic sync and disconnect. In the
// desktop app Mendeley opens in the system browser and returns through a "kestro:" link;
// the list is also read again whenever the window gets the focus back.
import { useState } from "react";
import { Switch as SwitchPrimitive } from "radix-ui";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useT } from "../../core/i18n/useT.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { DESKTOP_SETTINGS_RETURN, isDesktop, openExternal } from "../../core/desktop/nativeBridge.ts";
import { showErrorToast } from "../../core/api/errorToast.ts";
import { Button } from "../../ui/Button.tsx";
import { ConfirmDialog } from "../../ui/overlays.tsx";
import { SafeExternalLink } from "../../ui/SafeExternalLink.tsx";
import { connectZotero, disconnectManager, fetchConnections, mendeleyAuthUrl, setAutoSync, syncManager, type ManagerConnection } from "../citationsApi.ts";
import { errorMessage } from "../queries.ts";
import { isAllowedAuthUrl } from "./referenceManagerRules.ts";

const PROVIDERS = [
  { id: "zotero", name: "Zotero" },
  { id: "mendeley", name: "Mendeley" },
] as const;

const ZOTERO_KEYS_PAGE = "https://www.zotero.org/settings/keys";

export default function IntegrationsSection() {
  const t = useT();
  const queryClient = useQueryClient();
  const connections = useQuery({ queryKey: queryKeys.referenceManagers.connections, queryFn: fetchConnections, refetchOnWindowFocus: "always" });
  const [busy, setBusy] = useState<string | null>(null);
  const [zoteroOpen, setZoteroOpen] = useState(false);
  const [zoteroKey, setZoteroKey] = useState("");
  const [confirming, setConfirming] = useState<string | null>(null);

  const refetch = () => queryClient.invalidateQueries({ queryKey: queryKeys.referenceManagers.connections });
  const run = (id: string, work: () => Promise<unknown>, failKey: string) => {
    setBusy(id);
    work()
      .then(refetch)
      .catch((error: unknown) => showErrorToast({ title: t(failKey), message: errorMessage(error) }))
      .finally(() => setBusy(null));
  };

  const sendZoteroKey = () => {
    const key = zoteroKey.trim();
    // The key leaves the page once: the field is emptied before the request goes.
    setZoteroKey("");
    if (!key) return;
    run("zotero", () => connectZotero(key).then(() => setZoteroOpen(false)), "settings.integrations.connect_failed");
  };

  const connectMendeley = () =>
    run(
      "mendeley",
      async () => {
        const url = await mendeleyAuthUrl(isDesktop() ? DESKTOP_SETTINGS_RETURN : undefined);
        if (!isAllowedAuthUrl(url)) throw new Error(t("settings.integrations.unsafe_address"));
        if (isDesktop()) await openExternal(url);
        else window.location.assign(url);
      },
      "settings.integrations.connect_failed",
    );

  if (connections.isLoading) return <p className="ks-group__description">{t("common.loading")}</p>;
  const available = connections.data?.available ?? [];
  const byProvider = new Map((connections.data?.connections ?? []).map((c) => [c.provider, c]));

  return (
    <section className="ks-group kci" data-integrations="">
      <p className="ks-group__description">{t("settings.integrations.description")}</p>
      {available.length === 0 ? <p>{t("settings.integrations.unavailable")}</p> : null}
      {PROVIDERS.filter((p) => available.includes(p.id)).map((p) => {
        const c = byProvider.get(p.id);
        return (
          <div key={p.id} className="ks-row kci__row" data-provider={p.id}>
            <div className="ks-row__text">
              <span className="ks-row__title">
                {p.name} {c ? <StatusBadge connection={c} /> : null}
              </span>
              <span className="ks-row__subtitle">{c ? <ConnectionLine connection={c} /> : t(`settings.integrations.${p.id}_hint`)}</span>
              {p.id === "zotero" && zoteroOpen && !c ? (
                <form
                  className="kci__key"
                  onSubmit={(e) => {
                    e.preventDefault();
                    sendZoteroKey();
                  }}
                >
                  <label>
                    <span>{t("settings.integrations.zotero_key_label")}</span>
                    <input
                      className="k-input"
                      type="password"
                      autoComplete="off"
                      spellCheck={false}
                      value={zoteroKey}
                      placeholder={t("settings.integrations.zotero_key_placeholder")}
                      onChange={(e) => setZoteroKey(e.target.value)}
                      onKeyDown={(e) => {
                        if (e.key === "Escape") {
                          e.stopPropagation();
                          setZoteroKey("");
                          setZoteroOpen(false);
                        }
                      }}
                      autoFocus
                      data-zotero-key=""
                    />
                  </label>
                  <Button type="submit" size="sm" disabled={busy === "zotero" || !zoteroKey.trim()} data-zotero-submit="">
                    {t("settings.integrations.connect")}
                  </Button>
                  <SafeExternalLink href={ZOTERO_KEYS_PAGE}>{t("settings.integrations.zotero_key_help")}</SafeExternalLink>
                </form>
              ) : null}
            </div>
            <div className="ks-row__control kci__actions">
              {c ? (
                <>
                  <Button size="sm" variant="outline" disabled={busy === p.id} onClick={() => run(p.id, () => syncManager(p.id), "settings.integrations.sync_failed")}>
                    {busy === p.id ? t("settings.integrations.syncing") : t("settings.integrations.sync_now")}
                  </Button>
                  <Button size="sm" variant="ghost" onClick={() => setConfirming(p.id)}>
                    {t("settings.integrations.disconnect")}
                  </Button>
                  <label className="kci__auto">
                    <SwitchPrimitive.Root
                      className="ks-switch"
                      checked={c.autoSync}
                      aria-label={t("settings.integrations.auto_sync")}
                      onCheckedChange={(on) => run(p.id, () => setAutoSync(p.id, on), "settings.integrations.sync_failed")}
                    >
                      <SwitchPrimitive.Thumb className="ks-switch__thumb" />
                    </SwitchPrimitive.Root>
                    <span>
                      {t("settings.integrations.auto_sync")} <span className="ks-row__subtitle">{t("settings.integrations.auto_sync_hint")}</span>
                    </span>
                  </label>
                </>
              ) : (
                <Button size="sm" disabled={busy === p.id} onClick={() => (p.id === "zotero" ? setZoteroOpen(true) : connectMendeley())} data-connect={p.id}>
                  {t("settings.integrations.connect")}
                </Button>
              )}
            </div>
          </div>
        );
      })}
      <ConfirmDialog
        open={confirming !== null}
        onOpenChange={(open) => (open ? undefined : setConfirming(null))}
        title={t("settings.integrations.disconnect_title")}
        description={t("settings.integrations.disconnect_body")}
        tone="destructive"
        cancelLabel={t("common.cancel")}
        confirmLabel={t("settings.integrations.disconnect")}
        onConfirm={() => {
          const id = confirming;
          setConfirming(null);
          if (id) run(id, () => disconnectManager(id), "settings.integrations.connect_failed");
        }}
      />
    </section>
  );
}

function StatusBadge({ connection }: { connection: ManagerConnection }) {
  const t = useT();
  const key =
    connection.status === "active" ? "settings.integrations.status_active" : connection.status === "revoked" ? "settings.integrations.status_revoked" : "settings.integrations.status_error";
  return (
    <span className="kcp__badge" data-status={connection.status}>
      {t(key)}
    </span>
  );
}

function ConnectionLine({ connection }: { connection: ManagerConnection }) {
  const t = useT();
  const synced = connection.lastSyncedAt
    ? t("settings.integrations.last_synced", { date: new Date(connection.lastSyncedAt).toLocaleString() })
    : t("settings.integrations.never_synced");
  const who = connection.displayName ? `${t("settings.integrations.connected_as", { name: connection.displayName })} · ` : "";
  return (
    <>
      {who}
      {synced} · {connection.itemCount === 1 ? t("settings.integrations.item_count_one") : t("settings.integrations.item_count", { count: connection.itemCount })}
    </>
  );
}
