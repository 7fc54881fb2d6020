// The end of Privacy: a copy of all the writer's data, and deletion of the account,
// which waits for the exact confirmation phrase and, with a running subscription,
// offers the billing portal first.
import { AlertDialog } from "radix-ui";
import { useRef, useState } from "react";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { marketingOrigin } from "../../core/brand/brands.ts";
import { currentBrand } from "../../core/brand/currentBrand.ts";
import { signOutCompletely } from "../../core/flags/sessionLink.ts";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { releaseFocus } from "../../core/ui/dialogs.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Button } from "../../ui/Button.tsx";
import { useBlockingOverlay } from "../../ui/blockingOverlays.ts";
import { openBillingPortal, reportPortalOutcome } from "../../billing/index.ts";
import { SettingsGroup, SettingsRow } from "./controls.tsx";
import { deleteAccount, fetchDataExport } from "./settingsApi.ts";
import { toastFailure } from "./failure.ts";

export const DELETE_PHRASE = "DELETE MY ACCOUNT";

/** "kestro-data-export-<user id or me>-<YYYY-MM-DD>.json", in the local calendar. */
export function exportFileName(userId: string | null, now: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  const day = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  return `kestro-data-export-${userId || "me"}-${day}.json`;
}

function download(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

function ExportButton() {
  const t = useT();
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const run = async () => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      const blob = await fetchDataExport();
      download(blob, exportFileName(authStore.getState().user?.id ?? null, new Date()));
      addNotification({ type: "success", title: t("settings.account.export_success_title"), message: t("settings.account.export_success_message") });
    } catch (error) {
      toastFailure(t("settings.account.export_error_title"), error, t("settings.common.try_again"));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };
  return (
    <Button variant="outline" size="sm" disabled={busy} onClick={() => void run()}>
      {busy ? t("settings.account.exporting") : t("settings.account.danger_export_button")}
    </Button>
  );
}

function ActiveSubscriptionWarning() {
  const t = useT();
  const [opening, setOpening] = useState(false);
  const open = async () => {
    setOpening(true);
    try {
      reportPortalOutcome(
        await openBillingPortal(),
        { title: t("settings.account.delete_active_subscription_title"), message: t("settings.account.delete_active_subscription_portal_unconfigured") },
        t,
      );
    } finally {
      setOpening(false);
    }
  };
  return (
    <div className="ks-warning" role="note">
      <strong>{t("settings.account.delete_active_subscription_title")}</strong>
      <p>{t("settings.account.delete_active_subscription_message")}</p>
      <Button variant="outline" size="sm" disabled={opening} onClick={() => void open()}>
        {opening ? t("settings.account.delete_active_subscription_portal_opening") : t("settings.account.delete_active_subscription_portal_button")}
      </Button>
    </div>
  );
}

function DeleteAccountDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const t = useT();
  const user = authStore((s) => s.user);
  const [phrase, setPhrase] = useState("");
  const [deleting, setDeleting] = useState(false);
  useBlockingOverlay(open);
  const subscription = user?.subscription;
  const activeSubscription = subscription?.status === "active" && !subscription.cancelAtPeriodEnd;

  const close = (next: boolean) => {
    if (!next) setPhrase("");
    onOpenChange(next);
  };

  const confirm = async () => {
    if (phrase !== DELETE_PHRASE || deleting) return;
    setDeleting(true);
    try {
      await deleteAccount();
      trackEvent("account.deleted", { userId: user?.id ?? null, had_active_subscription: activeSubscription }, true);
      addNotification({ type: "success", title: t("settings.account.delete_success_title"), message: t("settings.account.delete_success_message") });
      close(false);
      await signOutCompletely();
      window.location.assign(marketingOrigin(currentBrand));
    } catch (error) {
      toastFailure(t("settings.account.delete_error_title"), error, t("settings.common.try_again"));
    } finally {
      setDeleting(false);
    }
  };

  return (
    <AlertDialog.Root open={open} onOpenChange={close}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="k-dialog-backdrop ks-over-settings" />
        <AlertDialog.Content className="k-dialog ks-delete ks-over-settings" data-tone="destructive">
          <AlertDialog.Title className="k-dialog__title">{t("settings.account.delete_confirm_title")}</AlertDialog.Title>
          <AlertDialog.Description className="k-dialog__description">{t("settings.account.delete_confirm_message")}</AlertDialog.Description>
          {activeSubscription ? <ActiveSubscriptionWarning /> : null}
          <label className="ks-field">
            <span>{t("settings.account.delete_confirm_phrase_label")}</span>
            <input
              className="k-input"
              value={phrase}
              placeholder={DELETE_PHRASE}
              autoComplete="off"
              autoCorrect="off"
              autoCapitalize="off"
              spellCheck={false}
              onChange={(e) => setPhrase(e.target.value)}
            />
          </label>
          <div className="k-dialog__actions">
            <AlertDialog.Cancel asChild>
              <Button variant="ghost">{t("settings.account.cancel")}</Button>
            </AlertDialog.Cancel>
            <Button variant="destructive" disabled={phrase !== DELETE_PHRASE || deleting} onClick={() => void confirm()}>
              {deleting ? t("settings.account.deleting") : t("settings.account.delete_account_button").toUpperCase()}
            </Button>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}

export function DangerZone() {
  const t = useT();
  const [deleteOpen, setDeleteOpen] = useState(false);
  return (
    <SettingsGroup title={t("settings.account.danger_title")} description={<span className="ks-pre">{t("settings.account.danger_subtitle")}</span>}>
      <div className="ks-danger">
        <SettingsRow
          title={t("settings.account.danger_export_title")}
          subtitle={t("settings.account.danger_export_subtitle")}
          control={<ExportButton />}
        />
        <SettingsRow
          title={t("settings.account.danger_delete_account_title")}
          control={
            <Button
              variant="soft_destructive"
              size="sm"
              onClick={() => {
                releaseFocus();
                setDeleteOpen(true);
              }}
            >
              {t("settings.account.delete_account_button")}
            </Button>
          }
        />
      </div>
      <DeleteAccountDialog open={deleteOpen} onOpenChange={setDeleteOpen} />
    </SettingsGroup>
  );
}
