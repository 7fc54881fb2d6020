// The only module that touches the desktop shell's command bridge. Outside the shell
// every function does nothing (false, null or a no-op); inside it a failed command is
// logged and swallowed, so the page always goes on as it would in a browser.
import { appHosts } from "../brand/brands.ts";
import { randomUuid } from "../randomId.ts";

type Unlisten = () => void;

interface NativeBridgeObject {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** The shell waits for a handler's promise where an event asks for an answer ("before-quit"). */
  listen?(event: string, handler: (payload: unknown) => unknown): Unlisten | Promise<Unlisten> | void;
}

declare global {
  interface Window {
    __KESTRO_NATIVE__?: NativeBridgeObject;
  }
}

const env = import.meta.env as Record<string, string | undefined>;
export const WEB_APP_BASE = (env.VITE_KESTRO_WEB_APP_BASE?.trim() || "http://127.0.0.1:8787").replace(/\/$/, "");
const SECOND_WEB_APP_BASE = env.VITE_KESTRO_WEB_APP_BASE_2?.trim() || "";

export const DESKTOP_STATE_KEY = "kestro.desktop.oauth-state";
export const DESKTOP_REDIRECT = "kestro://auth";
/** Where a provider's consent page in the system browser returns the desktop app to. */
export const DESKTOP_SETTINGS_RETURN = "kestro://settings";
export const TOKEN_KEYS = { access: "kestro.jwt", refresh: "kestro.refresh" } as const;

function bridge(): NativeBridgeObject | null {
  if (typeof window === "undefined") return null;
  const candidate = window.__KESTRO_NATIVE__;
  return candidate && typeof candidate.invoke === "function" ? candidate : null;
}

export function isDesktop(): boolean {
  return bridge() !== null;
}

export function webAppBase(): string {
  const origin = typeof window === "undefined" ? "" : window.location.origin;
  if (origin.startsWith("http://localhost") || origin.startsWith("http://127.0.0.1")) return origin;
  return WEB_APP_BASE;
}

async function invoke(command: string, args?: Record<string, unknown>): Promise<{ ok: true; value: unknown } | { ok: false }> {
  const native = bridge();
  if (!native) return { ok: false };
  try {
    return { ok: true, value: await native.invoke(command, args) };
  } catch (error) {
    console.warn(`[nativeBridge] ${command} failed`, error);
    return { ok: false };
  }
}

function listen(event: string, handler: (payload: unknown) => unknown): Unlisten {
  const native = bridge();
  if (!native?.listen) return () => {};
  let unlisten: Unlisten | null = null;
  let stopped = false;
  try {
    const result = native.listen(event, handler);
    if (typeof result === "function") unlisten = result;
    else if (result && typeof (result as Promise<Unlisten>).then === "function") {
      (result as Promise<Unlisten>).then(
        (fn) => (stopped ? fn() : (unlisten = fn)),
        (error: unknown) => console.warn(`[nativeBridge] listen ${event} failed`, error),
      );
    }
  } catch (error) {
    console.warn(`[nativeBridge] listen ${event} failed`, error);
  }
  return () => {
    stopped = true;
    unlisten?.();
  };
}

const beforeQuitHandlers = new Set<() => Promise<void>>();
let stopBeforeQuit: Unlisten | null = null;

async function runBeforeQuitHandlers(): Promise<void> {
  await Promise.allSettled([...beforeQuitHandlers].map(async (handler) => handler()));
}

/**
 * Runs `handler` when the desktop shell is about to quit (quit action, window closed,
 * session logout). The shell waits, a few seconds at most, until every registered
 * handler has settled. Outside the shell nothing is registered and nothing runs.
 */
export function onBeforeQuit(handler: () => Promise<void>): () => void {
  if (!isDesktop()) return () => {};
  beforeQuitHandlers.add(handler);
  stopBeforeQuit ??= listen("before-quit", runBeforeQuitHandlers);
  return () => {
    beforeQuitHandlers.delete(handler);
    if (beforeQuitHandlers.size === 0 && stopBeforeQuit) {
      stopBeforeQuit();
      stopBeforeQuit = null;
    }
  };
}

export async function openExternal(url: string): Promise<boolean> {
  if (!isDesktop()) return false;
  const result = await invoke("open_external", { url });
  if (!result.ok) console.warn("[nativeBridge] open_external failed");
  return result.ok;
}

export function openWebAppPath(path: string): Promise<boolean> {
  return openExternal(webAppBase() + (path.startsWith("/") ? path : "/" + path));
}

/** A fresh sign-in state from the system's random source; never a clock value. */
export const randomState = randomUuid;

export async function startDesktopBrowserSignIn({ entry }: { entry?: "login" | "register" } = {}): Promise<boolean> {
  if (!isDesktop()) return false;
  const state = randomState();
  try {
    sessionStorage.setItem(DESKTOP_STATE_KEY, state);
  } catch {
    /* storage may be blocked */
  }
  let path = `/overlay-auth?redirect_uri=${encodeURIComponent(DESKTOP_REDIRECT)}&state=${encodeURIComponent(state)}`;
  if (entry === "register") path = `/register?return_to=${encodeURIComponent(path)}`;
  return openExternal(webAppBase() + path);
}

/**
 * Consumes the stored sign-in state only when `state` equals it: a stray or forged
 * callback leaves the sign-in under way intact, so the real one can still finish it.
 */
export function consumeDesktopState(state: string | null): boolean {
  try {
    const expected = sessionStorage.getItem(DESKTOP_STATE_KEY);
    if (!expected || !state || expected !== state) return false;
    sessionStorage.removeItem(DESKTOP_STATE_KEY);
    return true;
  } catch {
    return false;
  }
}

/** Every "kestro:" link the shell forwards (from the system's URL handler), parsed. */
export function listenDeepLinks(handler: (url: URL) => void): Unlisten {
  return listen("auth-callback", (payload) => {
    if (typeof payload !== "string") return;
    let url: URL;
    try {
      url = new URL(payload);
    } catch {
      return;
    }
    handler(url);
  });
}

/** A download of the page has ended in the shell: saved under `name` in `folder`, or not saved. */
export interface DownloadEnd {
  saved: boolean;
  name: string | null;
  folder: string | null;
}

export function listenDownloadEnds(handler: (end: DownloadEnd) => void): Unlisten {
  return listen("download-finished", (payload) => {
    if (!payload || typeof payload !== "object") return;
    const p = payload as Record<string, unknown>;
    const text = (v: unknown) => (typeof v === "string" && v ? v : null);
    handler({ saved: p.saved === true, name: text(p.name), folder: text(p.folder) });
  });
}

export function listenAuthCallback(handler: (callback: { code: string; state: string | null }) => void): Unlisten {
  return listenDeepLinks((url) => {
    const code = url.searchParams.get("code");
    if (!code) return;
    handler({ code, state: url.searchParams.get("state") });
  });
}

/** Writes both keychain items; true when every non-empty token was written. */
export async function mirrorTokens(access: string | null | undefined, refresh: string | null | undefined): Promise<boolean> {
  if (!isDesktop()) return false;
  const writes: Array<[string, string | null | undefined]> = [
    [TOKEN_KEYS.access, access],
    [TOKEN_KEYS.refresh, refresh],
  ];
  let allWritten = true;
  for (const [key, value] of writes) {
    if (!value) continue;
    const result = await invoke("keychain_set", { key, value });
    if (!result.ok) {
      console.warn("[nativeBridge] keychain_set failed", key);
      allWritten = false;
    }
  }
  return allWritten;
}

/** The token pair held in the keychain items, or null when either is missing or unreadable. */
export async function readMirroredTokens(): Promise<{ access: string; refresh: string } | null> {
  if (!isDesktop()) return null;
  const values: string[] = [];
  for (const key of [TOKEN_KEYS.access, TOKEN_KEYS.refresh]) {
    const result = await invoke("keychain_get", { key });
    if (!result.ok) console.warn("[nativeBridge] keychain_get failed", key);
    if (!result.ok || typeof result.value !== "string" || !result.value) return null;
    values.push(result.value);
  }
  return { access: values[0]!, refresh: values[1]! };
}

export async function deleteMirroredTokens(): Promise<void> {
  if (!isDesktop()) return;
  for (const key of [TOKEN_KEYS.access, TOKEN_KEYS.refresh]) {
    const result = await invoke("keychain_delete", { key });
    if (!result.ok) console.warn("[nativeBridge] keychain_delete failed", key);
  }
}

/**
 * Tells the shell the page's background ("#rrggbb"), which it keeps and paints from the
 * first frame of its next start, so the window never flashes white before the page.
 */
export async function setWindowBackground(color: string): Promise<void> {
  if (!/^#[0-9a-f]{6}$/i.test(color)) return;
  await invoke("set_window_background", { color });
}

export async function keyboardLanguage(): Promise<string | null> {
  const result = await invoke("keyboard_language");
  return result.ok && typeof result.value === "string" && result.value ? result.value : null;
}

export function listenKeyboardLanguage(handler: (language: string | null) => void): Unlisten {
  return listen("keyboard-language-changed", (payload) => handler(typeof payload === "string" && payload ? payload : null));
}

export async function setCheckoutActive(active: boolean): Promise<void> {
  await invoke("set_checkout_active", { active });
}

export async function openCheckoutInline(args: Record<string, unknown>): Promise<boolean> {
  if (!isDesktop()) return false;
  const result = await invoke("open_checkout_inline", args);
  if (!result.ok) console.warn("[billing] native inline checkout bridge failed");
  return result.ok;
}

export interface InlineBounds {
  x: number;
  y: number;
  width: number;
  height: number;
  visible: boolean;
}

export async function updateCheckoutInlineBounds(bounds: InlineBounds): Promise<void> {
  await invoke("update_checkout_inline_bounds", { bounds });
}

export async function closeCheckoutInline(): Promise<void> {
  await invoke("close_checkout_inline");
}

export interface DesktopCheckoutEventPayload {
  event_type: string;
  data: unknown;
}

export function listenCheckoutEvents(handler: (payload: DesktopCheckoutEventPayload) => void): Unlisten {
  return listen("desktop-checkout-event", (payload) => {
    if (typeof payload !== "object" || payload === null) return;
    const record = payload as { event_type?: unknown; data?: unknown };
    if (typeof record.event_type !== "string") return;
    handler({ event_type: record.event_type, data: record.data ?? null });
  });
}

export function closeCheckoutSurfaces(): void {
  window.dispatchEvent(new Event("kestro:close-checkout"));
}

function isAppPath(path: unknown): path is string {
  return typeof path === "string" && path.startsWith("/") && !path.startsWith("//");
}

export function desktopNavigate(path: string): void {
  if (!isAppPath(path)) return;
  closeCheckoutSurfaces();
  window.dispatchEvent(new CustomEvent("kestro:desktop-navigate", { detail: path }));
}

// Only the configured web app's own origins count as the app: another port on this
// machine is another program (a local server the writer linked to), not us.
function appOrigins(): string[] {
  const origins = appHosts.map((host) => `https://${host.toLowerCase()}`);
  for (const base of [WEB_APP_BASE, SECOND_WEB_APP_BASE]) {
    try {
      if (base) origins.push(new URL(base).origin);
    } catch {
      /* not a URL */
    }
  }
  return origins;
}

export function toInAppPath(url: string): string | null {
  if (!url) return null;
  if (isAppPath(url)) return url;
  let parsed: URL;
  try {
    const origin = typeof window !== "undefined" && window.location.origin !== "null" ? window.location.href : WEB_APP_BASE;
    parsed = new URL(url, origin);
  } catch {
    return null;
  }
  const rest = parsed.pathname + parsed.search + parsed.hash;
  if (parsed.protocol === "kestro-app:") return rest || "/";
  if (parsed.protocol === "http:" || parsed.protocol === "https:") {
    const sameOrigin = typeof window !== "undefined" && parsed.origin === window.location.origin;
    if (sameOrigin || appOrigins().includes(parsed.origin)) return rest || "/";
  }
  return null;
}

export function isExternalLink(href: string): boolean {
  if (!href || href.startsWith("#") || isAppPath(href)) return false;
  if (/^mailto:/i.test(href)) return true;
  try {
    const parsed = new URL(href, typeof window !== "undefined" ? window.location.href : WEB_APP_BASE);
    if (parsed.protocol !== "http:" && parsed.protocol !== "https:") return false;
  } catch {
    return false;
  }
  return toInAppPath(href) === null;
}

/** Keeps in-app links inside the window and sends the rest to the system browser. */
export function installDesktopNavigation(navigate: (path: string) => void): () => void {
  const onNavigate = (event: Event) => {
    const path = (event as CustomEvent<unknown>).detail;
    if (!isAppPath(path)) return;
    closeCheckoutSurfaces();
    navigate(path);
  };
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented || !isDesktop()) return;
    const target = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!(target instanceof HTMLAnchorElement)) return;
    const raw = target.getAttribute("href") ?? "";
    if (!isExternalLink(raw)) return;
    event.preventDefault();
    event.stopPropagation();
    void openExternal(target.href || raw);
  };
  window.addEventListener("kestro:desktop-navigate", onNavigate);
  document.addEventListener("click", onClick, true);
  const stopShell = listen("desktop-navigate", (payload) => {
    if (!isAppPath(payload)) return;
    closeCheckoutSurfaces();
    navigate(payload);
  });
  return () => {
    window.removeEventListener("kestro:desktop-navigate", onNavigate);
    document.removeEventListener("click", onClick, true);
    stopShell();
  };
}
