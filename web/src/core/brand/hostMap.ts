// Which host serves which brand. Plain data and functions with no browser or bundler
// dependency: the build reads them to write the host map into the HTML shell (for the
// blocking boot script) and the app reads them to pick its brand record.

export const brandKeys = ["kestro", "vellumo"] as const;
export type BrandKey = (typeof brandKeys)[number];
export const defaultBrandKey: BrandKey = "kestro";

export interface BrandHosts {
  prod: string[];
  staging: string[];
}

/** The map the boot script reads from the meta element "kestro-brand-hosts". */
export interface BrandHostMap {
  default: BrandKey;
  hosts: Record<string, BrandKey>;
  devOverride: boolean;
}

type Env = Record<string, string | boolean | undefined>;

export function isBrandKey(value: unknown): value is BrandKey {
  return typeof value === "string" && (brandKeys as readonly string[]).includes(value);
}

/** Lower case, without a port and without a leading "www.". */
export function normalizeHost(host: string): string {
  let h = host.trim().toLowerCase();
  if (h.startsWith("[")) {
    const end = h.indexOf("]");
    h = end >= 0 ? h.slice(0, end + 1) : h;
  } else {
    h = h.replace(/:\d*$/, "");
  }
  return h.startsWith("www.") ? h.slice(4) : h;
}

function list(value: string | boolean | undefined, fallback: string[]): string[] {
  if (typeof value !== "string" || value.trim() === "") return fallback;
  return value
    .split(",")
    .map((h) => normalizeHost(h))
    .filter((h) => h !== "");
}

/** Host lists per brand (settings VITE_<BRAND>_HOSTS and VITE_<BRAND>_STAGING_HOSTS, comma-separated). */
export function brandHostSettings(env: Env): Record<BrandKey, BrandHosts> {
  return {
    kestro: {
      prod: list(env.VITE_KESTRO_HOSTS, ["app.kestro.ai"]),
      staging: list(env.VITE_KESTRO_STAGING_HOSTS, ["staging.kestro.ai"]),
    },
    vellumo: {
      prod: list(env.VITE_VELLUMO_HOSTS, ["app.vellumo.ai"]),
      staging: list(env.VITE_VELLUMO_STAGING_HOSTS, ["staging.vellumo.ai"]),
    },
  };
}

/** A brand fixed at build time (setting VITE_BRAND), else none. */
export function buildTimeBrand(env: Env): BrandKey | null {
  return isBrandKey(env.VITE_BRAND) ? env.VITE_BRAND : null;
}

export function brandHostMap(env: Env, devOverride: boolean): BrandHostMap {
  const hosts: Record<string, BrandKey> = {};
  const settings = brandHostSettings(env);
  for (const key of brandKeys) {
    for (const host of [...settings[key].prod, ...settings[key].staging]) hosts[host] = key;
  }
  return { default: buildTimeBrand(env) ?? defaultBrandKey, hosts, devOverride };
}

/** The brand of a host: a build-time brand wins, else the host lists, else the default brand. */
export function brandForHost(host: string, env: Env): BrandKey {
  const fixed = buildTimeBrand(env);
  if (fixed) return fixed;
  const wanted = normalizeHost(host);
  const settings = brandHostSettings(env);
  for (const key of brandKeys) {
    if (settings[key].prod.includes(wanted) || settings[key].staging.includes(wanted)) return key;
  }
  return defaultBrandKey;
}

/** Every web-app host of every brand (the checkout URL gate accepts only these). */
export function allAppHosts(env: Env): string[] {
  const settings = brandHostSettings(env);
  return brandKeys.flatMap((key) => [...settings[key].prod, ...settings[key].staging]);
}

/** Parent product domains (setting VITE_PRODUCT_DOMAINS); the theme cookie is shared across each. */
export function productDomains(env: Env): string[] {
  return list(env.VITE_PRODUCT_DOMAINS, ["kestro.ai", "vellumo.ai"]);
}
