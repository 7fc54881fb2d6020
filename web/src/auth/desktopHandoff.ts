// The shared routine of the sign-in screens in the desktop shell: continue in the
// system browser and say so.
import { showErrorToast, showInfoToast } from "../core/api/errorToast.ts";
import { startDesktopBrowserSignIn } from "../core/desktop/nativeBridge.ts";
import { t } from "../core/i18n/t.ts";

export async function continueInBrowser(options: {
  entry: "login" | "register";
  title: string;
  providerName?: string;
  fallback?: () => Promise<void> | void;
}): Promise<boolean> {
  const opened = await startDesktopBrowserSignIn({ entry: options.entry });
  if (opened) {
    showInfoToast({
      title: options.title,
      message: t("auth.desktop_oauth_sent_to_browser", { provider: options.providerName ?? "Google" }),
    });
    return true;
  }
  if (options.fallback) await options.fallback();
  else showErrorToast({ title: options.title, message: t("auth.oauth_error_fallback") });
  return false;
}
