// The two brands one build serves. Host lists, display domain names and outside
// addresses are build settings (VITE_*); the values here are their defaults.
import { allAppHosts, brandHostSettings, type BrandHosts, type BrandKey } from "./hostMap.ts";

export interface BrandConfig {
  key: BrandKey;
  name: string;
  /** Domain-shaped display name. */
  appName: string;
  defaultTitle: string;
  bilingual: boolean;
  hosts: BrandHosts;
  urls: {
    marketing: string;
    docs: string;
    roadmap: string | null;
    communityPath: string | null;
    social: Partial<Record<"discord" | "telegram" | "x" | "youtube" | "linkedin" | "instagram" | "facebook", string>>;
    supportEmail: string;
    terms: string;
    privacy: string;
    subprocessors: string;
  };
  assets: { logo: string; mark: string; favicon: string; manifest: string };
  theme: { dataBrand: string; themeColor: string };
  email: { senderName: string };
  assistant: { identity: string; avoidTerms: string[]; skillsOffByDefault: string[] };
  export: { producer: string };
}

const env = import.meta.env as Record<string, string | undefined>;

function setting(name: string, fallback: string): string {
  const value = env[name];
  return typeof value === "string" && value.trim() !== "" ? value.trim() : fallback;
}

function withoutTrailingSlashes(url: string): string {
  return url.replace(/\/+$/, "");
}

const hostSettings = brandHostSettings(env);
const kestroMarketing = withoutTrailingSlashes(setting("VITE_KESTRO_MARKETING_URL", "https://kestro.ai"));
const vellumoMarketing = withoutTrailingSlashes(setting("VITE_VELLUMO_MARKETING_URL", "https://vellumo.ai"));

export const brands: Record<BrandKey, BrandConfig> = {
  kestro: {
    key: "kestro",
    name: "Kestro",
    appName: setting("VITE_KESTRO_APP_NAME", "Kestro.ai"),
    defaultTitle: "Kestro — Editor",
    bilingual: true,
    hosts: hostSettings.kestro,
    urls: {
      marketing: kestroMarketing,
      docs: setting("VITE_KESTRO_DOCS_URL", `${kestroMarketing}/docs`),
      roadmap: setting("VITE_KESTRO_ROADMAP_URL", `${kestroMarketing}/roadmap`),
      communityPath: "/community",
      social: {
        discord: setting("VITE_KESTRO_DISCORD_URL", "https://discord.gg/kestro"),
        telegram: setting("VITE_KESTRO_TELEGRAM_URL", "https://t.me/kestro"),
        x: setting("VITE_KESTRO_X_URL", "https://x.com/kestro"),
        youtube: setting("VITE_KESTRO_YOUTUBE_URL", "https://www.youtube.com/@kestro"),
        linkedin: setting("VITE_KESTRO_LINKEDIN_URL", "https://www.linkedin.com/company/kestro"),
        instagram: setting("VITE_KESTRO_INSTAGRAM_URL", "https://www.instagram.com/kestro"),
        facebook: setting("VITE_KESTRO_FACEBOOK_URL", "https://www.facebook.com/kestro"),
      },
      supportEmail: setting("VITE_KESTRO_SUPPORT_EMAIL", "support@kestro.ai"),
      terms: `${kestroMarketing}/terms`,
      privacy: `${kestroMarketing}/privacy`,
      subprocessors: `${kestroMarketing}/subprocessors`,
    },
    assets: {
      logo: "/branding/kestro-logo.svg",
      mark: "/branding/kestro-mark.svg",
      favicon: "/branding/kestro-favicon.png",
      manifest: "/manifest.webmanifest",
    },
    theme: { dataBrand: "kestro", themeColor: "#0f7c5a" },
    email: { senderName: "Kestro" },
    assistant: { identity: "Kestro — a bilingual AI writing assistant", avoidTerms: [], skillsOffByDefault: [] },
    export: { producer: "Kestro" },
  },
  vellumo: {
    key: "vellumo",
    name: "Vellumo",
    appName: setting("VITE_VELLUMO_APP_NAME", "Vellumo.ai"),
    defaultTitle: "Vellumo — Editor",
    bilingual: false,
    hosts: hostSettings.vellumo,
    urls: {
      marketing: vellumoMarketing,
      docs: setting("VITE_VELLUMO_DOCS_URL", `${vellumoMarketing}/docs`),
      roadmap: null,
      communityPath: null,
      social: {},
      supportEmail: setting("VITE_VELLUMO_SUPPORT_EMAIL", "support@vellumo.ai"),
      terms: `${vellumoMarketing}/terms`,
      privacy: `${vellumoMarketing}/privacy`,
      subprocessors: `${vellumoMarketing}/subprocessors`,
    },
    assets: {
      logo: "/branding/vellumo/mark.svg",
      mark: "/branding/vellumo/mark.svg",
      favicon: "/branding/vellumo/favicon.png",
      manifest: "/branding/vellumo/manifest.webmanifest",
    },
    theme: { dataBrand: "vellumo", themeColor: "#080b14" },
    email: { senderName: "Vellumo" },
    assistant: {
      identity: "Vellumo — an academic writing assistant",
      avoidTerms: ["bilingual", "translate", "humanize", "undetectable", "bypass"],
      skillsOffByDefault: ["humanize", "translate"],
    },
    export: { producer: "Vellumo" },
  },
};

/** "Humanize" features are offered only where the brand does not avoid the word. */
export function offersHumanize(brand: BrandConfig): boolean {
  return !brand.assistant.avoidTerms.includes("humanize");
}

/** The marketing origin: for the default brand a build setting when set, else its marketing URL. */
export function marketingOrigin(brand: BrandConfig): string {
  if (brand.key === "kestro") {
    return withoutTrailingSlashes(setting("VITE_MARKETING_ORIGIN", brand.urls.marketing));
  }
  return brand.urls.marketing;
}

export const appHosts: readonly string[] = allAppHosts(env);
