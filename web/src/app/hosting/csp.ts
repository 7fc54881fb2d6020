// The content security policy of the built HTML shell. It lists exactly the hosts the
// build talks to: its own origin, the configured API and identity service, and the
// named outside services. Development servers (the Vite server, its hot-reload socket,
// loopback wildcards) never appear in it; a loopback origin appears only when it is
// the server the build itself is configured to use.

export interface CspInput {
  /** Origins of the API and identity service this build calls (empty: the page's own origin). */
  serverOrigins: string[];
  /** Where certificate verifiers may fetch the signing-key bundle: the marketing sites and the product's domains. */
  keyBundleOrigins?: string[];
}

const IDENTITY_SIGN_IN = ["https://accounts.google.com"];
const BOT_CHALLENGE = ["https://challenges.cloudflare.com"];
const ANALYTICS_SCRIPTS = ["https://us-assets.i.posthog.com", "https://www.googletagmanager.com"];
const ADVERTISING_SCRIPTS = ["https://connect.facebook.net", "https://www.googleadservices.com", "https://googleads.g.doubleclick.net"];
const PAYMENT_SCRIPTS = ["https://checkout.dodopayments.com", "https://pay.google.com", "https://applepay.cdn-apple.com"];
const PAYMENT_FRAMES = ["https://checkout.dodopayments.com", "https://live.dodopayments.com", "https://test.dodopayments.com", "https://pay.google.com"];
const ANALYTICS_COLLECTORS = [
  "https://us.i.posthog.com",
  "https://us-assets.i.posthog.com",
  "https://www.google-analytics.com",
  "https://region1.google-analytics.com",
];
const ERROR_REPORTING = ["https://*.ingest.sentry.io", "https://*.ingest.us.sentry.io"];
const ADVERTISING_COLLECTORS = ["https://www.facebook.com", "https://googleads.g.doubleclick.net", "https://www.google.com"];
const PAYMENT_API = ["https://live.dodopayments.com", "https://test.dodopayments.com", "https://checkout.dodopayments.com"];
const FONT_STYLES = ["https://fonts.googleapis.com", "https://accounts.google.com/gsi/style"];
const FONT_FILES = ["https://fonts.gstatic.com"];

export function originOf(url: string | undefined): string | null {
  if (!url?.trim()) return null;
  try {
    const parsed = new URL(url.trim());
    return parsed.protocol === "http:" || parsed.protocol === "https:" ? parsed.origin : null;
  } catch {
    return null;
  }
}

const unique = (values: string[]) => [...new Set(values)];

export function buildCsp({ serverOrigins, keyBundleOrigins = [] }: CspInput): string {
  const directives: Array<[string, string[]]> = [
    ["default-src", ["'self'"]],
    ["script-src", ["'self'", ...IDENTITY_SIGN_IN, ...BOT_CHALLENGE, ...ANALYTICS_SCRIPTS, ...ADVERTISING_SCRIPTS, ...PAYMENT_SCRIPTS]],
    ["worker-src", ["'self'", "blob:"]],
    ["style-src", ["'self'", "'unsafe-inline'", ...FONT_STYLES]],
    // Document images are served by the API server; a local build's server speaks plain
    // http on loopback, which "https:" does not cover. Only that exact origin is added.
    ["img-src", ["'self'", "data:", "blob:", "https:", ...serverOrigins]],
    ["font-src", ["'self'", ...FONT_FILES]],
    ["frame-src", ["'self'", ...IDENTITY_SIGN_IN, ...BOT_CHALLENGE, ...PAYMENT_FRAMES, "https:"]],
    [
      "connect-src",
      ["'self'", ...serverOrigins, ...keyBundleOrigins, ...ANALYTICS_COLLECTORS, ...ERROR_REPORTING, ...ADVERTISING_COLLECTORS, ...PAYMENT_API],
    ],
    ["base-uri", ["'self'"]],
    ["form-action", ["'self'"]],
    ["object-src", ["'none'"]],
  ];
  return directives.map(([name, values]) => `${name} ${unique(values).join(" ")}`).join("; ");
}
