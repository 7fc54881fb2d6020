// Start of the interface layer, called by the app's main module before it renders:
// brand first (document attributes, title, icons, catalogue overrides), then the
// stored or browser interface language. `InterfaceProviders` wraps the rendered app.
import type { ReactNode } from "react";
import "../brand/tokens.css";
import { BrandProvider } from "../brand/BrandContext.tsx";
import type { BrandConfig } from "../brand/brands.ts";
import { applyBrandToDocument, brandPlaceholders, currentBrand } from "../brand/currentBrand.ts";
import { ThemeSync } from "../brand/ThemeSync.tsx";
import { catalogues, setInterfaceLanguage } from "../i18n/t.ts";
import { Toaster } from "./Toaster.tsx";
import { interfaceStore } from "./interfaceStore.ts";

let started: Promise<BrandConfig> | null = null;

/** Applies the brand and loads the interface language. Safe to call more than once. */
export function startInterface(): Promise<BrandConfig> {
  started ??= (async () => {
    applyBrandToDocument(currentBrand);
    catalogues.setBrand(currentBrand.key, brandPlaceholders(currentBrand));
    await setInterfaceLanguage(interfaceStore.getState().locale);
    document.documentElement.lang = interfaceStore.getState().locale;
    interfaceStore.subscribe((state, previous) => {
      if (state.locale !== previous.locale) void setInterfaceLanguage(state.locale);
    });
    return currentBrand;
  })();
  return started;
}

/** Brand context, theme synchroniser and the toast surface around the app. */
export function InterfaceProviders({ children }: { children: ReactNode }) {
  return (
    <BrandProvider>
      <ThemeSync />
      {children}
      <Toaster />
    </BrandProvider>
  );
}
