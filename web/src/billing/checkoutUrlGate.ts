// Which addresses the app may send a writer to for payment: checkout sessions, the
// billing portal, and the provider's redirects. A URL from the server (or relayed from
// the provider's page) is opened only when it passes here, so a tampered answer cannot
// send the writer to a look-alike payment page.
//
// https only. A local build, whose own server is on loopback, also accepts http on the
// origins it names: that server and its fake provider (the same port under the host
// name "localhost"). A release build talks to an https server and names none.
import { allAppHosts, productDomains } from "../core/brand/hostMap.ts";
import { API_BASE } from "../core/api/apiBase.ts";

export interface CheckoutUrlGateSettings {
  /** Exact host names, lower case. */
  hosts: readonly string[];
  /** Parent domains; a host matches when it is one or ends with "." and one. */
  suffixes: readonly string[];
  /** Loopback http origins ("http://127.0.0.1:8787") accepted as they stand. */
  localOrigins: readonly string[];
}

type Env = Record<string, string | boolean | undefined>;

/** The payment providers' checkout hosts: the current one (live and test) and two others. */
export const PROVIDER_CHECKOUT_HOSTS = {
  live: "checkout.dodopayments.com",
  test: "test.checkout.dodopayments.com",
} as const;
const OTHER_PROVIDER_HOSTS = ["checkout.stripe.com", "checkout.paddle.com", "sandbox-checkout.paddle.com"];
const PROVIDER_DOMAINS = ["dodopayments.com", "stripe.com", "paddle.com"];

function list(value: string | boolean | undefined): string[] {
  if (typeof value !== "string") return [];
  return value
    .split(",")
    .map((item) => item.trim().toLowerCase())
    .filter((item) => item !== "");
}

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost"]);

/**
 * The origins a local build names: its own server when that is plain http on loopback,
 * and the fake provider beside it. Empty for any other server.
 */
export function localCheckoutOrigins(apiBase: string): string[] {
  let url: URL;
  try {
    url = new URL(apiBase);
  } catch {
    return [];
  }
  if (url.protocol !== "http:" || !LOOPBACK_HOSTS.has(url.hostname) || url.port === "") return [];
  return [`http://127.0.0.1:${url.port}`, localProviderOrigin(apiBase)!];
}

/** The fake provider of a local build: its server's port under "localhost"; null elsewhere. */
export function localProviderOrigin(apiBase: string): string | null {
  let url: URL;
  try {
    url = new URL(apiBase);
  } catch {
    return null;
  }
  if (url.protocol !== "http:" || !LOOPBACK_HOSTS.has(url.hostname) || url.port === "") return null;
  return `http://localhost:${url.port}`;
}

export function checkoutUrlGateSettings(env: Env, apiBase: string): CheckoutUrlGateSettings {
  const [productDomain, secondDomain] = productDomains(env);
  const devDomains = list(env.VITE_KESTRO_DEV_DOMAINS);
  return {
    hosts: [
      ...allAppHosts(env),
      ...[productDomain, secondDomain].filter((d): d is string => Boolean(d)),
      ...devDomains,
      PROVIDER_CHECKOUT_HOSTS.live,
      PROVIDER_CHECKOUT_HOSTS.test,
      ...OTHER_PROVIDER_HOSTS,
      ...list(env.VITE_KESTRO_CHECKOUT_HOSTS),
    ],
    suffixes: [...productDomains(env), ...PROVIDER_DOMAINS, ...list(env.VITE_KESTRO_CHECKOUT_DOMAINS)],
    localOrigins: localCheckoutOrigins(apiBase),
  };
}

function hostAllowed(host: string, settings: CheckoutUrlGateSettings): boolean {
  if (settings.hosts.includes(host)) return true;
  // On a label boundary: "evil-stripe.com" does not end in ".stripe.com".
  return settings.suffixes.some((suffix) => host === suffix || host.endsWith(`.${suffix}`));
}

/**
 * The normalised URL when `raw` may be opened for payment, else null: it parses, carries
 * no user name or password, and is https on an allowed host (or http on a named local
 * origin).
 */
export function gateUrlWith(raw: unknown, settings: CheckoutUrlGateSettings): string | null {
  if (typeof raw !== "string" || raw.trim() === "") return null;
  let url: URL;
  try {
    url = new URL(raw.trim());
  } catch {
    return null;
  }
  // "https://checkout.stripe.com:pw@evil.example" reads as a stripe URL to a person.
  if (url.username !== "" || url.password !== "") return null;
  if (url.protocol === "https:") return hostAllowed(url.hostname.toLowerCase(), settings) ? url.href : null;
  if (url.protocol === "http:") return settings.localOrigins.includes(url.origin) ? url.href : null;
  return null;
}

const env = import.meta.env as Env;
let defaultSettings: CheckoutUrlGateSettings | null = null;

export function defaultCheckoutUrlGateSettings(): CheckoutUrlGateSettings {
  defaultSettings ??= checkoutUrlGateSettings(env, API_BASE);
  return defaultSettings;
}

/**
 * The gate every payment address passes (checkout sessions, the billing portal, the
 * provider's redirects): the normalised URL, or null when it must not be opened.
 */
export function gateCheckoutUrl(raw: unknown): string | null {
  return gateUrlWith(raw, defaultCheckoutUrlGateSettings());
}
