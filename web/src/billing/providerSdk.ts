// The payment provider's embed script behind three calls: initialise, open the form
// into an element, close it. The script is the provider's code running in our page, so
// a remote copy loads only pinned by Subresource Integrity (a changed file does not
// run); a local build's fake provider serves its own copy from its loopback origin.
import { API_BASE } from "../core/api/apiBase.ts";
import { PROVIDER_CHECKOUT_HOSTS, localProviderOrigin } from "./checkoutUrlGate.ts";

export type ProviderMode = "test" | "live";

export interface ProviderEvent {
  event_type: string;
  data: unknown;
}

export interface CheckoutSdkAdapter {
  initialise(options: { mode: ProviderMode; onEvent: (event: ProviderEvent) => void }): void;
  open(options: { checkoutUrl: string; elementId: string }): void;
  close(): void;
}

export interface ProviderScript {
  src: string;
  /** "sha384-…"; required for any script not on the local provider's origin. */
  integrity: string | null;
}

export interface ProviderSettings {
  liveOrigin: string;
  testOrigin: string;
  localOrigin: string | null;
  /** The provider's published embed script and its pinned hash (build settings). */
  remoteScript: ProviderScript | null;
}

const env = import.meta.env as Record<string, string | undefined>;

export function providerSettings(values: Record<string, string | undefined>, apiBase: string): ProviderSettings {
  const src = values.VITE_CHECKOUT_SDK_URL?.trim();
  const integrity = values.VITE_CHECKOUT_SDK_INTEGRITY?.trim();
  return {
    liveOrigin: `https://${PROVIDER_CHECKOUT_HOSTS.live}`,
    testOrigin: `https://${PROVIDER_CHECKOUT_HOSTS.test}`,
    localOrigin: localProviderOrigin(apiBase),
    remoteScript: src ? { src, integrity: integrity || null } : null,
  };
}

export const defaultProviderSettings = providerSettings(env, API_BASE);

/** "test" or "live" by the URL's origin; null for anything that cannot be embedded. */
export function providerMode(url: string, settings: ProviderSettings = defaultProviderSettings): ProviderMode | null {
  let origin: string;
  try {
    origin = new URL(url).origin;
  } catch {
    return null;
  }
  if (origin === settings.liveOrigin) return "live";
  if (origin === settings.testOrigin || (settings.localOrigin !== null && origin === settings.localOrigin)) return "test";
  return null;
}

/** The script to load for a checkout at `url`: the local provider's own, else the pinned remote one. */
export function providerScriptFor(url: string, settings: ProviderSettings = defaultProviderSettings): ProviderScript | null {
  const origin = (() => {
    try {
      return new URL(url).origin;
    } catch {
      return null;
    }
  })();
  if (settings.localOrigin !== null && origin === settings.localOrigin) {
    return { src: `${settings.localOrigin}/checkout-sdk.js`, integrity: null };
  }
  const remote = settings.remoteScript;
  return remote && remote.integrity ? remote : null;
}

interface ProviderGlobal {
  Initialize(options: { mode: ProviderMode; displayType: "inline"; onEvent: (event: ProviderEvent) => void }): void;
  Checkout: {
    open(options: { checkoutUrl: string; elementId: string; options: { showSecurityBadge: boolean } }): void;
    close(): void;
  };
}

function providerGlobal(): ProviderGlobal | null {
  const candidate = (window as unknown as { DodoPayments?: Partial<ProviderGlobal> }).DodoPayments;
  if (!candidate || typeof candidate.Initialize !== "function") return null;
  const checkout = candidate.Checkout;
  if (!checkout || typeof checkout.open !== "function" || typeof checkout.close !== "function") return null;
  return candidate as ProviderGlobal;
}

function adapterOf(sdk: ProviderGlobal): CheckoutSdkAdapter {
  return {
    initialise: ({ mode, onEvent }) => sdk.Initialize({ mode, displayType: "inline", onEvent }),
    open: ({ checkoutUrl, elementId }) => sdk.Checkout.open({ checkoutUrl, elementId, options: { showSecurityBadge: false } }),
    close: () => sdk.Checkout.close(),
  };
}

const loads = new Map<string, Promise<CheckoutSdkAdapter>>();

/** Loads the script once per address; a failed load may be tried again later. */
export function loadProviderSdk(script: ProviderScript): Promise<CheckoutSdkAdapter> {
  const known = loads.get(script.src);
  if (known) return known;
  const loading = new Promise<CheckoutSdkAdapter>((resolve, reject) => {
    const existing = providerGlobal();
    if (existing) return resolve(adapterOf(existing));
    const element = document.createElement("script");
    element.src = script.src;
    element.async = true;
    if (script.integrity) element.integrity = script.integrity;
    element.crossOrigin = "anonymous";
    element.referrerPolicy = "strict-origin-when-cross-origin";
    element.onload = () => {
      const sdk = providerGlobal();
      if (sdk) resolve(adapterOf(sdk));
      else reject(new Error("the checkout script did not define the provider's calls"));
    };
    element.onerror = () => {
      element.remove();
      reject(new Error(`the checkout script did not load: ${script.src}`));
    };
    document.head.appendChild(element);
  });
  loads.set(script.src, loading);
  loading.catch(() => loads.delete(script.src));
  return loading;
}
