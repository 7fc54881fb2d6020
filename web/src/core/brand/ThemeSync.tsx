import { useEffect } from "react";
import { useShallow } from "zustand/react/shallow";
import { interfaceStore } from "../ui/interfaceStore.ts";
import { isDesktop, setWindowBackground } from "../desktop/nativeBridge.ts";
import { applyAppearance, isThemeMode, storeThemeChoice, THEME_STORAGE_KEY } from "./theme.ts";

/** The desktop shell paints the page's background before the page does, from its next start on. */
function shareBackgroundWithShell(): void {
  if (!isDesktop()) return;
  const color = getComputedStyle(document.documentElement).getPropertyValue("--bg-app").trim();
  void setWindowBackground(color);
}

/**
 * Keeps the document in step with the theme and font preferences: applies them,
 * shares the theme through the cookie and local storage, follows the system colour
 * scheme while the theme is "system", and takes a theme chosen in another tab.
 */
export function ThemeSync() {
  const appearance = interfaceStore(
    useShallow((s) => ({
      theme: s.theme,
      interfaceFont: s.interfaceFont,
      textFont: s.textFont,
      monoFont: s.monoFont,
      uiScale: s.uiScale,
      pdfTheme: s.pdfTheme,
    })),
  );

  useEffect(() => {
    storeThemeChoice(appearance.theme);
    applyAppearance(appearance);
    shareBackgroundWithShell();
    if (appearance.theme !== "system" || typeof window.matchMedia !== "function") return;
    const query = window.matchMedia("(prefers-color-scheme: dark)");
    const follow = () => {
      applyAppearance(appearance, document.documentElement, query.matches);
      shareBackgroundWithShell();
    };
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [appearance]);

  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key !== THEME_STORAGE_KEY || !isThemeMode(event.newValue)) return;
      if (event.newValue !== interfaceStore.getState().theme) interfaceStore.getState().setTheme(event.newValue);
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);

  return null;
}
