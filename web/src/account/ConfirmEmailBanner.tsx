// Asks a signed-in writer whose address is not confirmed yet to confirm it, and sends
// a fresh confirmation link on request.
import { useState } from "react";
import { apiClient } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { showErrorToast } from "../core/api/errorToast.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { Button } from "../ui/Button.tsx";
import "./account.css";

export function ConfirmEmailBanner() {
  const t = useT();
  const user = authStore((s) => s.user);
  const [state, setState] = useState<"idle" | "sending" | "sent">("idle");
  if (!user || user.emailVerified) return null;
  const resend = async () => {
    setState("sending");
    try {
      await apiClient.post(apiEndpoints.auth.passwordlessResend);
      setState("sent");
    } catch {
      setState("idle");
      showErrorToast({ title: t("auth.confirm_banner.resend_failed_title"), message: t("auth.confirm_banner.resend_failed_message") });
    }
  };
  return (
    <div className="ka-confirm-banner" role="status">
      <span>{t("auth.confirm_banner.text", { email: user.email })}</span>
      {state === "sent" ? (
        <span className="ka-confirm-banner__sent">{t("auth.confirm_banner.sent")}</span>
      ) : (
        <Button size="sm" variant="outline" disabled={state === "sending"} onClick={() => void resend()}>
          {state === "sending" ? t("auth.confirm_banner.sending") : t("auth.confirm_banner.resend")}
        </Button>
      )}
    </div>
  );
}
