// Opens the payment provider's customer portal in a new window (Settings → Billing,
// account deletion). The address comes from the server and passes the payment-address
// gate first. In the desktop shell it opens in the system browser; in a browser a new
// window is opened, its handle checked (a blocked pop-up gives none), and only then is
// its link back to this page cut. Asking the browser for "noopener" up front would
// always hand back no handle, so every opening would read as blocked.
import { isDesktop, openExternal } from "../core/desktop/nativeBridge.ts";
import { addNotification } from "../core/ui/toastStore.ts";
import { fetchPortal } from "./checkoutApi.ts";
import { gateCheckoutUrl } from "./checkoutUrlGate.ts";

export type PortalOutcome =
  /** The server has no portal for this account; its message says why. */
  | { kind: "no_url"; message: string | null }
  | { kind: "opened"; url: string }
  /** The browser refused the new window: the writer can open the address by hand. */
  | { kind: "blocked"; url: string }
  | { kind: "error"; message: string | null };

export interface PortalDeps {
  fetchPortal(): Promise<{ url: string | null; message: string | null }>;
  gate(url: string): string | null;
  desktop(): boolean;
  openExternal(url: string): Promise<boolean>;
  /** Opens a new browsing context and answers its handle, or null when blocked. */
  openWindow(): Window | null;
}

function escapeAttribute(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

/**
 * Sends a freshly opened window on to `url` with its opener cut and no referrer: the
 * blank window navigates itself under a no-referrer policy.
 */
export function sendWindowTo(target: Window, url: string): void {
  target.opener = null;
  const safe = escapeAttribute(url);
  target.document.write(
    `<!doctype html><meta name="referrer" content="no-referrer"><meta http-equiv="refresh" content="0;url=${safe}"><title></title>`,
  );
  target.document.close();
}

const defaultDeps: PortalDeps = {
  fetchPortal,
  gate: gateCheckoutUrl,
  desktop: isDesktop,
  openExternal,
  openWindow: () => window.open("about:blank", "_blank"),
};

export async function openBillingPortal(deps: PortalDeps = defaultDeps): Promise<PortalOutcome> {
  let answer;
  try {
    answer = await deps.fetchPortal();
  } catch (error) {
    return { kind: "error", message: error instanceof Error && error.message ? error.message : null };
  }
  const url = answer.url ? deps.gate(answer.url) : null;
  if (!url) return { kind: "no_url", message: answer.message };
  if (deps.desktop()) {
    return (await deps.openExternal(url)) ? { kind: "opened", url } : { kind: "error", message: null };
  }
  const target = deps.openWindow();
  if (!target) return { kind: "blocked", url };
  sendWindowTo(target, url);
  return { kind: "opened", url };
}

/**
 * Tells the writer how an opening went. `noUrl` is what to say when the server offers
 * no usable address (the caller knows the context).
 */
export function reportPortalOutcome(outcome: PortalOutcome, noUrl: { title: string; message: string }, t: (key: string) => string): void {
  if (outcome.kind === "opened") return;
  if (outcome.kind === "no_url") {
    addNotification({ type: "info", title: noUrl.title, message: noUrl.message });
  } else if (outcome.kind === "blocked") {
    addNotification({
      type: "info",
      title: t("settings.account.delete_active_subscription_portal_blocked_title"),
      message: `${t("settings.account.delete_active_subscription_portal_blocked")} ${outcome.url}`,
      durationMs: 20_000,
    });
  } else {
    addNotification({
      type: "error",
      title: t("settings.account.delete_active_subscription_portal_error_title"),
      message: outcome.message ?? t("settings.common.try_again"),
    });
  }
}
