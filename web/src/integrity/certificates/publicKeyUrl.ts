// Which addresses a certificate may send a verifier to. A certificate names the key bundle
// it claims and proposes a verify link; both are fields anyone could have written, so
// only the product's own hosts are followed and everything else falls back to the
// marketing origin the build trusts.
import { API_BASE } from "../../core/api/apiBase.ts";
import { brands, marketingOrigin } from "../../core/brand/brands.ts";
import { currentBrand } from "../../core/brand/currentBrand.ts";
import { allAppHosts, brandHostSettings, brandKeys, normalizeHost, productDomains } from "../../core/brand/hostMap.ts";

export const KEY_BUNDLE_PATH = "/.well-known/kestro-pubkey.json";

export interface TrustedHosts {
  /** The product's domains (each brand's); their subdomains count too. */
  productDomains: string[];
  /** Every brand's marketing host. */
  marketingHosts: string[];
  /** Every brand's web-app hosts, production and staging. */
  appHosts: string[];
  /** Staging hosts; trusted for key bundles only when this build talks to staging or loopback. */
  stagingHosts: string[];
  /** The API base of this build. */
  apiBase: string;
  /** The marketing origin of this build, without a trailing "/". */
  marketingOrigin: string;
}

const LOOPBACK = new Set(["localhost", "127.0.0.1", "[::1]"]);

function hostOf(url: string): string | null {
  try {
    return new URL(url).hostname.toLowerCase();
  } catch {
    return null;
  }
}

/** `host` is `domain` or one of its subdomains, cut on a label boundary ("evilkestro.ai" is not). */
function withinDomain(host: string, domain: string): boolean {
  return host === domain || host.endsWith(`.${domain}`);
}

function isLocalBuild(hosts: TrustedHosts): boolean {
  const api = hostOf(hosts.apiBase);
  return api !== null && LOOPBACK.has(api);
}

function talksToStagingOrLoopback(hosts: TrustedHosts): boolean {
  const api = hostOf(hosts.apiBase);
  return api !== null && (LOOPBACK.has(api) || hosts.stagingHosts.some((s) => withinDomain(api, s)));
}

/** The key bundle to fetch for a certificate: its own URL when it is one of ours, else the default. */
export function safeKeyBundleUrl(url: string | undefined | null, hosts: TrustedHosts = trustedHosts()): string {
  const fallback = hosts.marketingOrigin + KEY_BUNDLE_PATH;
  let parsed: URL;
  try {
    parsed = new URL(String(url ?? ""));
  } catch {
    return fallback;
  }
  if (parsed.protocol !== "https:" || parsed.username || parsed.password || parsed.pathname !== KEY_BUNDLE_PATH) return fallback;
  const host = parsed.hostname.toLowerCase();
  const trusted =
    hosts.productDomains.some((d) => withinDomain(host, d)) ||
    hosts.marketingHosts.includes(host) ||
    (talksToStagingOrLoopback(hosts) && hosts.stagingHosts.some((s) => withinDomain(host, s)));
  return trusted ? parsed.toString() : fallback;
}

/** The verify link to share: the certificate's proposal when it is one of ours, else the marketing site's. */
export function verificationUrl(proposed: unknown, certificateId: string, hosts: TrustedHosts = trustedHosts()): string {
  const fallback = `${hosts.marketingOrigin}/verify/${encodeURIComponent(certificateId)}`;
  if (typeof proposed !== "string") return fallback;
  let parsed: URL;
  try {
    parsed = new URL(proposed);
  } catch {
    return fallback;
  }
  const host = parsed.hostname.toLowerCase();
  if (parsed.username || parsed.password) return fallback;
  // Plain http only for a loopback server in a local build.
  if (parsed.protocol === "http:") return isLocalBuild(hosts) && LOOPBACK.has(host) ? parsed.toString() : fallback;
  if (parsed.protocol !== "https:") return fallback;
  const trusted =
    hosts.productDomains.some((d) => withinDomain(host, d)) ||
    hosts.marketingHosts.includes(host) ||
    hosts.appHosts.includes(host) ||
    (isLocalBuild(hosts) && LOOPBACK.has(host));
  return trusted ? parsed.toString() : fallback;
}

/** This web app's own verify page for a certificate. */
export function verifyPageUrl(certificateId: string, origin: string = typeof location === "undefined" ? "" : location.origin): string {
  return `${origin}/verify/${encodeURIComponent(certificateId)}`;
}

/**
 * A local build (its server on loopback) has no marketing site of its own: the local
 * server plays it. A page served by it names the origin it uses; the desktop shell,
 * whose page is not served by it, uses the server's own origin.
 */
function localMarketingOrigin(apiBase: string): string | null {
  const api = hostOf(apiBase);
  if (!api || !LOOPBACK.has(api)) return null;
  if (typeof document !== "undefined" && typeof location !== "undefined" && LOOPBACK.has(location.hostname)) {
    const value = document.querySelector<HTMLMetaElement>('meta[name="kestro-local-marketing-origin"]')?.content ?? "";
    try {
      const url = new URL(value);
      if ((url.protocol === "http:" || url.protocol === "https:") && LOOPBACK.has(url.hostname)) return url.origin;
    } catch {
      // No usable hint: the server's own origin below.
    }
  }
  try {
    return new URL(apiBase).origin;
  } catch {
    return null;
  }
}

let cached: TrustedHosts | null = null;

export function trustedHosts(): TrustedHosts {
  if (cached) return cached;
  const env = import.meta.env as Record<string, string | undefined>;
  const settings = brandHostSettings(env);
  cached = {
    productDomains: productDomains(env),
    marketingHosts: brandKeys.map((key) => hostOf(marketingOrigin(brands[key]))).filter((h): h is string => h !== null).map(normalizeHost),
    appHosts: allAppHosts(env),
    stagingHosts: brandKeys.flatMap((key) => settings[key].staging),
    apiBase: API_BASE,
    marketingOrigin: localMarketingOrigin(API_BASE) ?? marketingOrigin(currentBrand),
  };
  return cached;
}

/** The marketing origin verifiers are sent to (without a trailing "/"). */
export function verifierMarketingOrigin(): string {
  return trustedHosts().marketingOrigin;
}
