// The brand of this page, fixed once at start: a build-time brand, else the host.
// Development servers also honour a brand chosen with ?brand= (remembered per tab
// by the boot script in session storage "kestro-dev-brand").
import { brands, type BrandConfig } from "./brands.ts";
import { brandForHost, isBrandKey, type BrandKey } from "./hostMap.ts";

export const DEV_BRAND_KEY = "kestro-dev-brand";

function devBrand(): BrandKey | null {
  if (!import.meta.env.DEV) return null;
  try {
    const stored = sessionStorage.getItem(DEV_BRAND_KEY);
    return isBrandKey(stored) ? stored : null;
  } catch {
    return null;
  }
}

export function resolveBrand(host: string): BrandConfig {
  return brands[devBrand() ?? brandForHost(host, import.meta.env as Record<string, string | undefined>)];
}

export const currentBrand: BrandConfig = resolveBrand(typeof location === "undefined" ? "" : location.host);

function setMeta(doc: Document, name: string, content: string) {
  for (const meta of doc.querySelectorAll<HTMLMetaElement>(`meta[name="${name}"]`)) meta.content = content;
}

/** Brings the document in line with the brand: attribute, title, icons, manifest and meta elements. */
export function applyBrandToDocument(brand: BrandConfig, doc: Document = document) {
  doc.documentElement.dataset.brand = brand.theme.dataBrand;
  if (doc.title !== brand.defaultTitle) doc.title = brand.defaultTitle;
  for (const link of doc.querySelectorAll<HTMLLinkElement>('link[rel~="icon"], link[rel="apple-touch-icon"]')) {
    const svg = link.type === "image/svg+xml" || /\.svg(\?|$)/i.test(link.getAttribute("href") ?? "");
    link.href = svg ? brand.assets.mark : brand.assets.favicon;
  }
  for (const link of doc.querySelectorAll<HTMLLinkElement>('link[rel="manifest"]')) link.href = brand.assets.manifest;
  setMeta(doc, "apple-mobile-web-app-title", brand.name);
  setMeta(doc, "application-name", brand.name);
  setMeta(doc, "theme-color", brand.theme.themeColor);
}

/** Placeholder values every catalogue text can use. */
export function brandPlaceholders(brand: BrandConfig): Record<string, string> {
  return {
    brand: brand.name,
    appName: brand.appName,
    supportEmail: brand.urls.supportEmail || brands.kestro.urls.supportEmail,
    codePrefix: brand.key.toUpperCase(),
  };
}
