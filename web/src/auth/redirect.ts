// Where sign-in may send the user afterwards. Only an in-app path is followed: one
// leading "/", not "//" (another host), no backslash (browsers read it as "/"), no
// control characters.
import { isDesktop, webAppBase } from "../core/desktop/nativeBridge.ts";

export function safeRedirectPath(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const text = value.trim();
  if (!text || !text.startsWith("/") || text.startsWith("//")) return null;
  if (text.includes("\\")) return null;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code < 32 || code === 127) return null;
  }
  return text;
}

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
