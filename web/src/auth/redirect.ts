// Where sign-in may send the user afterwards: only an in-app path (the shared rule
// of core/links/safePath.ts).
import { isDesktop, webAppBase } from "../core/desktop/nativeBridge.ts";
import { safeRedirectPath } from "../core/links/safePath.ts";

export { safeRedirectPath };

/** The origin that identity e-mails and providers return to. */
export function callbackOrigin(): string {
  const origin = window.location.origin;
  if (!isDesktop() || /^http:\/\/(localhost|127\.0\.0\.1)(:\d+)?$/.test(origin)) return origin;
  return webAppBase();
}

export function callbackUrl(redirect?: string | null): string {
  const base = callbackOrigin() + "/auth/callback";
  const safe = safeRedirectPath(redirect);
  return safe ? `${base}?redirect=${encodeURIComponent(safe)}` : base;
}
