// Turns recording on for the open document: straight away once the writer has accepted
// the disclosure, else after it.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { showErrorToast } from "../../core/api/errorToast.ts";
import { documentDetailKey } from "../../core/documents/documentTypes.ts";
import { useT } from "../../core/i18n/useT.ts";
import { t as translate } from "../../core/i18n/t.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { editorStore, useEditorStore } from "../../editor/editorStore.ts";
import { Button, type ButtonProps } from "../../ui/Button.tsx";
import { AuthorshipDisclosureDialog } from "./AuthorshipDisclosureDialog.tsx";
import { enableRecordingCall } from "./authorshipApi.ts";

function blurFocus() {
  if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
}

export function EnableAuthorshipButton({
  label,
  onEnabled,
  variant = "brand",
  size = "sm",
}: {
  label?: string;
  onEnabled?: () => void;
  variant?: ButtonProps["variant"];
  size?: ButtonProps["size"];
}) {
  const t = useT();
  const queryClient = useQueryClient();
  const documentId = useEditorStore((s) => s.documentId);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [busy, setBusy] = useState(false);

  const enable = async () => {
    const id = editorStore.getState().documentId;
    const hadConsent = !!authStore.getState().user?.authorshipConsentAt;
    setBusy(true);
    try {
      if (!id) throw new Error(translate("authorship.enable.no_document"));
      const metrics = await enableRecordingCall(id);
      if (editorStore.getState().documentId === id) editorStore.getState().setAuthorshipEnabled(true);
      if (!hadConsent) authStore.getState().updateUser({ authorshipConsentAt: new Date().toISOString() });
      queryClient.setQueryData(queryKeys.authorship.metrics(id), metrics);
      void queryClient.invalidateQueries({ queryKey: queryKeys.authorship.metrics(id) });
      queryClient.setQueryData(documentDetailKey(id), (doc: unknown) =>
        doc && typeof doc === "object" ? { ...(doc as Record<string, unknown>), authorshipEnabled: true } : doc,
      );
      addNotification({ type: "success", title: t("settings.authorship.toast_enabled_title"), message: t("settings.authorship.toast_enabled_message") });
      setDialogOpen(false);
      onEnabled?.();
    } catch (error) {
      setDialogOpen(false);
      showErrorToast({
        title: t("settings.authorship.toast_error_title"),
        message: error instanceof Error && error.message ? error.message : t("settings.common.try_again"),
      });
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <Button
        variant={variant}
        size={size}
        disabled={!documentId || busy}
        onClick={() => {
          blurFocus();
          if (authStore.getState().user?.authorshipConsentAt) void enable();
          else setDialogOpen(true);
        }}
      >
        {label ?? t("authorship.enable.button")}
      </Button>
      <AuthorshipDisclosureDialog open={dialogOpen} loading={busy} onOpenChange={setDialogOpen} onConfirm={() => void enable()} />
    </>
  );
}
