// The open-beta banner under the top bar, while the beta switch is on and until the
// writer dismisses it for good.
import { X } from "lucide-react";
import { useState } from "react";
import { feedbackDialog } from "../../account/index.ts";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { useT } from "../../core/i18n/useT.ts";
import { useDialogAvailable } from "../../core/ui/dialogs.ts";
import { Button } from "../../ui/Button.tsx";
import { Unavailable } from "../../ui/Unavailable.tsx";
import "./help.css";

export const BETA_BANNER_KEY = "kestro-beta-banner-dismissed-v1";

function dismissedBefore(): boolean {
  try {
    return localStorage.getItem(BETA_BANNER_KEY) === "1";
  } catch {
    return false;
  }
}

export function BetaBanner() {
  const t = useT();
  const runtime = useRuntimeConfig();
  const [dismissed, setDismissed] = useState(dismissedBefore);
  const feedbackBuilt = useDialogAvailable(feedbackDialog);
  if (runtime.betaModeEnabled !== true || dismissed) return null;
  const cta = (
    <Button variant="soft_primary" size="sm" onClick={() => feedbackDialog.open({ mode: "bug" })}>
      {t("beta_banner.feedback_cta")}
    </Button>
  );
  return (
    <div className="kh-beta" role="region" aria-label={t("beta_banner.headline")}>
      <div className="kh-beta__text">
        <strong>{t("beta_banner.headline")}</strong>
        <span>{t("beta_banner.subtitle")}</span>
      </div>
      {feedbackBuilt ? cta : <Unavailable reason={t("layout.not_built_control", { control: t("beta_banner.feedback_cta") })}>{cta}</Unavailable>}
      <Button
        variant="ghost"
        size="iconXs"
        aria-label={t("beta_banner.dismiss")}
        onClick={() => {
          try {
            localStorage.setItem(BETA_BANNER_KEY, "1");
          } catch {
            // Dismissed for this page at least.
          }
          setDismissed(true);
        }}
      >
        <X size={15} aria-hidden="true" />
      </Button>
    </div>
  );
}
