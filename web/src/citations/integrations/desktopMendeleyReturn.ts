// In the desktop app Mendeley's consent page opens in the system browser and comes back
// as a "kestro://settings" link. The writer stays on the page they were on and sees the
// integrations with the connection completing. Only the link check loads with the app;
// the rest loads when such a link arrives.
import { DESKTOP_SETTINGS_RETURN, isDesktop, listenDeepLinks } from "../../core/desktop/nativeBridge.ts";

export function isMendeleyReturnLink(url: URL): boolean {
  const settings = new URL(DESKTOP_SETTINGS_RETURN);
  if (url.protocol !== settings.protocol || url.host.toLowerCase() !== settings.host) return false;
  return url.searchParams.has("mendeley_state") || url.searchParams.get("integrations") === "mendeley_failed";
}

/** Returns the unsubscribe. */
export function listenForDesktopMendeleyReturn(): () => void {
  if (!isDesktop()) return () => {};
  return listenDeepLinks((url) => {
    if (!isMendeleyReturnLink(url)) return;
    void Promise.all([import("../../account/index.ts"), import("./mendeleyReturn.ts")]).then(([account, mendeley]) => {
      account.openSettingsModal("integrations");
      mendeley.handleMendeleyReturn(url.searchParams);
    });
  });
}
