// How the interface looks and speaks: theme, fonts, scale, the PDF viewer's colours
// and the interface language, declared once as preferences.
import { create } from "zustand";
import {
  bootTheme,
  initialTheme,
  isThemeMode,
  type InterfaceFont,
  type MonoFont,
  type PdfTheme,
  type TextFont,
  type ThemeMode,
  type UiScale,
} from "../brand/theme.ts";
import {
  browserInterfaceLanguage,
  isInterfaceLanguage,
  navigatorLanguages,
  normalizeInterfaceLanguage,
  type InterfaceLanguage,
} from "../i18n/languages.ts";
import { setInterfaceLanguage } from "../i18n/t.ts";
import { definePreferences, pref } from "../preferences/preferences.ts";

const interfacePreferences = definePreferences({
  // A theme the boot script painted with (marketing hand-off or cookie) wins over the
  // stored one, so the store agrees with the first frame.
  theme: pref.custom<ThemeMode>(initialTheme, (stored, fallback) => {
    const storedTheme = isThemeMode(stored) ? stored : fallback;
    const painted = bootTheme();
    return painted && painted !== storedTheme ? painted : storedTheme;
  }),
  locale: pref.custom<InterfaceLanguage>(
    () => browserInterfaceLanguage(navigatorLanguages()),
    (stored, fallback) => (isInterfaceLanguage(stored) ? stored : fallback),
  ),
  interfaceFont: pref.oneOf<InterfaceFont>(["inter", "system"], "inter"),
  textFont: pref.oneOf<TextFont>(["system", "inter", "georgia"], "system"),
  monoFont: pref.oneOf<MonoFont>(["jetbrains-mono", "fira-code", "source-code-pro"], "jetbrains-mono"),
  uiScale: pref.oneOf<UiScale>(["sm", "md", "lg"], "md"),
  pdfTheme: pref.oneOf<PdfTheme>(["auto", "light", "dark"], "auto"),
});

type Values = ReturnType<typeof interfacePreferences.defaults>;

export interface InterfaceState extends Values {
  setTheme: (theme: ThemeMode) => void;
  setUiLocale: (locale: string) => void;
  setInterfaceFont: (font: InterfaceFont) => void;
  setTextFont: (font: TextFont) => void;
  setMonoFont: (font: MonoFont) => void;
  setUiScale: (scale: UiScale) => void;
  setPdfTheme: (theme: PdfTheme) => void;
}

export const interfaceStore = create<InterfaceState>()((set) => ({
  ...interfacePreferences.restored(),
  setTheme: (theme) => {
    if (isThemeMode(theme)) set({ theme });
  },
  setUiLocale: (locale) => {
    const next = normalizeInterfaceLanguage(locale);
    set({ locale: next });
    void setInterfaceLanguage(next);
  },
  setInterfaceFont: (interfaceFont) => set({ interfaceFont }),
  setTextFont: (textFont) => set({ textFont }),
  setMonoFont: (monoFont) => set({ monoFont }),
  setUiScale: (uiScale) => set({ uiScale }),
  setPdfTheme: (pdfTheme) => set({ pdfTheme }),
}));
interfacePreferences.persistFrom(interfaceStore);
