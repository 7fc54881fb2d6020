// Theme and font preferences applied to the document, and the places the theme is
// shared through: the cookie "kestro_theme" (with the marketing site, across the
// product domain), local storage "kestro-theme" (other tabs) and the boot script's
// hand-off global. Reading and writing storage never throws: the desktop shell has no
// cookies, and a browser may refuse storage.
import { normalizeHost, productDomains } from "./hostMap.ts";

export type ThemeMode = "light" | "dark" | "system";
export type ResolvedTheme = "light" | "dark";
export type InterfaceFont = "inter" | "system";
export type TextFont = "inter" | "georgia" | "system";
export type MonoFont = "jetbrains-mono" | "fira-code" | "source-code-pro";
export type UiScale = "sm" | "md" | "lg";
export type PdfTheme = "auto" | "light" | "dark";

export const THEME_COOKIE = "kestro_theme";
export const THEME_STORAGE_KEY = "kestro-theme";
const COOKIE_MAX_AGE_S = 365 * 24 * 60 * 60;

declare global {
  interface Window {
    __kestroThemeHandoff?: unknown;
  }
}

export function isThemeMode(value: unknown): value is ThemeMode {
  return value === "light" || value === "dark" || value === "system";
}

function readCookie(name: string): string | null {
  try {
    for (const part of document.cookie.split(";")) {
      const eq = part.indexOf("=");
      if (eq < 0 || part.slice(0, eq).trim() !== name) continue;
      try {
        return decodeURIComponent(part.slice(eq + 1).trim());
      } catch {
        return null;
      }
    }
  } catch {
    // No cookies here (desktop shell, sandboxed frame).
  }
  return null;
}

function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function handoff(): ResolvedTheme | null {
  const value = typeof window === "undefined" ? undefined : window.__kestroThemeHandoff;
  return value === "light" || value === "dark" ? value : null;
}

function cookieTheme(): ThemeMode | null {
  const value = readCookie(THEME_COOKIE);
  return isThemeMode(value) ? value : null;
}

/**
 * The theme that the boot script gave precedence over the stored interface state
 * (a marketing hand-off, else the cookie). After the stored state loads it still
 * wins, so the store agrees with what was painted first.
 */
export function bootTheme(): ThemeMode | null {
  return handoff() ?? cookieTheme();
}

/** The interface store's theme before its stored state loads. */
export function initialTheme(): ThemeMode {
  const stored = readStorage(THEME_STORAGE_KEY);
  return bootTheme() ?? (isThemeMode(stored) ? stored : "system");
}

export function systemPrefersDark(): boolean {
  try {
    return window.matchMedia("(prefers-color-scheme: dark)").matches;
  } catch {
    return false;
  }
}

export function resolveTheme(mode: ThemeMode, prefersDark = systemPrefersDark()): ResolvedTheme {
  if (mode === "system") return prefersDark ? "dark" : "light";
  return mode;
}

/** The cookie line that stores a theme choice for this host. */
export function themeCookie(mode: ThemeMode, host: string, secure: boolean, domains: readonly string[]): string {
  const parts = [`${THEME_COOKIE}=${mode}`, `Max-Age=${COOKIE_MAX_AGE_S}`, "Path=/", "SameSite=Lax"];
  const h = normalizeHost(host);
  const parent = domains.find((d) => h === d || h.endsWith(`.${d}`));
  if (parent) parts.push(`Domain=${parent}`);
  if (secure) parts.push("Secure");
  return parts.join("; ");
}

/** Shares a theme choice with the marketing site (cookie) and with other tabs (local storage). */
export function storeThemeChoice(mode: ThemeMode) {
  try {
    document.cookie = themeCookie(
      mode,
      location.hostname,
      location.protocol === "https:",
      productDomains(import.meta.env as Record<string, string | undefined>),
    );
  } catch {
    // No cookies on the desktop shell's own scheme.
  }
  try {
    if (localStorage.getItem(THEME_STORAGE_KEY) !== mode) localStorage.setItem(THEME_STORAGE_KEY, mode);
  } catch {
    // Storage refused: the choice still applies to this tab.
  }
}

export interface Appearance {
  theme: ThemeMode;
  interfaceFont: InterfaceFont;
  textFont: TextFont;
  monoFont: MonoFont;
  uiScale: UiScale;
  pdfTheme: PdfTheme;
}

// The stacks themselves live in tokens.css, once.
const INTER_STACK = "var(--font-inter)";
const SYSTEM_STACK = "var(--font-system-stack)";
const GEORGIA_STACK = "var(--font-georgia)";
const MONO_STACKS: Record<MonoFont, string> = {
  "jetbrains-mono": '"JetBrains Mono", ui-monospace, "SFMono-Regular", Menlo, Consolas, monospace',
  "fira-code": '"Fira Code", ui-monospace, "SFMono-Regular", Menlo, Consolas, monospace',
  "source-code-pro": '"Source Code Pro", ui-monospace, "SFMono-Regular", Menlo, Consolas, monospace',
};
const ROOT_FONT_SIZE: Record<UiScale, string> = { sm: "14px", md: "16px", lg: "18px" };

/** Sets the theme attributes, font properties and root font size on the root element. */
export function applyAppearance(a: Appearance, root: HTMLElement = document.documentElement, prefersDark?: boolean) {
  const resolved = resolveTheme(a.theme, prefersDark);
  root.dataset.theme = resolved;
  root.dataset.pdfTheme = a.pdfTheme;
  root.classList.toggle("dark", resolved === "dark");
  root.style.colorScheme = resolved;
  root.style.setProperty("--font-ui", a.interfaceFont === "system" ? SYSTEM_STACK : INTER_STACK);
  const text = a.textFont === "inter" ? INTER_STACK : a.textFont === "georgia" ? GEORGIA_STACK : SYSTEM_STACK;
  root.style.setProperty("--font-system", text);
  root.style.setProperty("--editor-body-font", text);
  root.style.setProperty("--font-mono", MONO_STACKS[a.monoFont] ?? MONO_STACKS["jetbrains-mono"]);
  root.style.fontSize = ROOT_FONT_SIZE[a.uiScale] ?? ROOT_FONT_SIZE.md;
}
