// Shows a provider checkout inside the app. In a browser the provider's embed script
// mounts the form into the dialog's container; in the desktop shell a native view is
// laid over that container, fed by the shell's loopback bridge, and kept on its
// rectangle while the dialog animates, scrolls or resizes. When embedding fails the
// caller opens the hosted page instead. Every step after an await checks that the
// checkout is still wanted, so a tear-down during a wait closes what the wait produced.
import { gaEvent } from "../core/analytics/analytics.ts";
import * as native from "../core/desktop/nativeBridge.ts";
import type { InlineBounds } from "../core/desktop/nativeBridge.ts";
import { gateCheckoutUrl } from "./checkoutUrlGate.ts";
import { loadProviderSdk, providerMode, providerScriptFor, type CheckoutSdkAdapter, type ProviderEvent } from "./providerSdk.ts";

export type CheckoutFailure = "load" | "timeout" | "error";

/** The provider's order summary, amounts in minor units. */
export interface OrderSummary {
  currency?: string | null;
  finalTotalCurrency?: string | null;
  finalTotal?: number | null;
  total?: number | null;
  subTotal?: number | null;
  discount?: number | null;
  tax?: number | null;
}

export interface OpenCheckoutOptions {
  elementId: string;
  readyTimeoutMs?: number;
  onReady?: () => void;
  onBreakdown?: (summary: OrderSummary) => void;
  onExpired?: () => void;
  onFailed: (reason: CheckoutFailure) => void;
  onClosed?: () => void;
}

export interface CheckoutEmbedDeps {
  isDesktop: () => boolean;
  setCheckoutActive: (active: boolean) => Promise<void>;
  openCheckoutInline: (args: { url: string; bounds: InlineBounds; background: string | null }) => Promise<boolean>;
  updateCheckoutInlineBounds: (bounds: InlineBounds) => Promise<void>;
  closeCheckoutInline: () => Promise<void>;
  listenCheckoutEvents: (handler: (event: ProviderEvent) => void) => () => void;
  loadSdk: (url: string) => Promise<CheckoutSdkAdapter>;
  providerMode: typeof providerMode;
  gate: (url: unknown) => string | null;
  toInAppPath: (url: string) => string | null;
  desktopNavigate: (path: string) => void;
  openExternal: (url: string) => Promise<boolean>;
  navigateTab: (url: string) => void;
  paymentInfoAdded: () => void;
}

const PAYMENT_INFO_FLAG = "kestro:billing:add-payment-info-sent";

export const defaultEmbedDeps: CheckoutEmbedDeps = {
  isDesktop: native.isDesktop,
  setCheckoutActive: native.setCheckoutActive,
  openCheckoutInline: (args) => native.openCheckoutInline({ ...args }),
  updateCheckoutInlineBounds: native.updateCheckoutInlineBounds,
  closeCheckoutInline: native.closeCheckoutInline,
  listenCheckoutEvents: native.listenCheckoutEvents,
  loadSdk: (url) => {
    const script = providerScriptFor(url);
    return script ? loadProviderSdk(script) : Promise.reject(new Error("no pinned checkout script for this provider"));
  },
  providerMode,
  gate: gateCheckoutUrl,
  toInAppPath: native.toInAppPath,
  desktopNavigate: native.desktopNavigate,
  openExternal: native.openExternal,
  navigateTab: (url) => window.location.assign(url),
  paymentInfoAdded: () => {
    try {
      if (sessionStorage.getItem(PAYMENT_INFO_FLAG)) return;
      sessionStorage.setItem(PAYMENT_INFO_FLAG, "1");
    } catch {
      /* storage may be blocked: report anyway */
    }
    gaEvent("add_payment_info", { payment_provider: "dodo" });
  },
};

const CLIPPING_OVERFLOW = new Set(["auto", "scroll", "hidden", "clip"]);
const MIN_VISIBLE = 10;

/**
 * The container's rectangle as the window shows it: clipped by every scrolling or
 * clipping ancestor and by the window, so the native view never covers what the page
 * has scrolled away.
 */
export function containerBounds(element: Element, mayBeVisible: boolean): InlineBounds {
  const rect = element.getBoundingClientRect();
  let left = rect.left;
  let top = rect.top;
  let right = rect.right;
  let bottom = rect.bottom;
  const root = element.ownerDocument.documentElement;
  const view = element.ownerDocument.defaultView ?? window;
  for (let node = element.parentElement; node && node !== root; node = node.parentElement) {
    const style = view.getComputedStyle(node);
    if (!CLIPPING_OVERFLOW.has(style.overflowX) && !CLIPPING_OVERFLOW.has(style.overflowY)) continue;
    const clip = node.getBoundingClientRect();
    left = Math.max(left, clip.left);
    top = Math.max(top, clip.top);
    right = Math.min(right, clip.right);
    bottom = Math.min(bottom, clip.bottom);
  }
  left = Math.min(Math.max(left, 0), view.innerWidth);
  right = Math.min(Math.max(right, 0), view.innerWidth);
  top = Math.min(Math.max(top, 0), view.innerHeight);
  bottom = Math.min(Math.max(bottom, 0), view.innerHeight);
  const width = Math.max(0, Math.round(right - left));
  const height = Math.max(0, Math.round(bottom - top));
  return {
    x: Math.round(left),
    y: Math.round(top),
    width,
    height,
    visible: mayBeVisible && width >= MIN_VISIBLE && height >= MIN_VISIBLE,
  };
}

function boundsKey(b: InlineBounds): string {
  return `${b.x}:${b.y}:${b.width}:${b.height}:${b.visible}`;
}

function record(value: unknown): Record<string, unknown> | null {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function redirectTarget(data: unknown): unknown {
  const fromMessage = record(record(data)?.message)?.redirect_to;
  return fromMessage ?? record(data)?.redirect_to;
}

/** Mounts the checkout at `url` into the element `elementId`; answers the tear-down. */
export function openCheckout(url: string, options: OpenCheckoutOptions, deps: CheckoutEmbedDeps = defaultEmbedDeps): () => void {
  let active = true;
  let ready = false;
  let failed = false;
  let closer: (() => void) | null = null;
  let readyTimer: ReturnType<typeof setTimeout> | null = null;
  const desktop = deps.isDesktop();

  const stopReadyTimer = () => {
    if (readyTimer !== null) clearTimeout(readyTimer);
    readyTimer = null;
  };

  const tearDown = () => {
    if (!active) return;
    active = false;
    stopReadyTimer();
    if (desktop) void deps.setCheckoutActive(false);
    const close = closer;
    closer = null;
    try {
      close?.();
    } catch {
      /* the provider's close may throw once its frame is gone */
    }
  };

  const fail = (reason: CheckoutFailure) => {
    if (failed || !active) return;
    failed = true;
    tearDown();
    options.onFailed(reason);
  };

  const markReady = (): boolean => {
    if (ready) return false;
    ready = true;
    stopReadyTimer();
    options.onReady?.();
    return true;
  };

  const handleEvent = (event: ProviderEvent) => {
    if (!active) return;
    const data = event.data;
    switch (event.event_type) {
      case "checkout.opened":
      case "checkout.form_ready":
        markReady();
        return;
      case "checkout.breakdown": {
        const message = record(record(data)?.message);
        if (message) options.onBreakdown?.(message as OrderSummary);
        return;
      }
      case "checkout.pay_button_clicked":
        deps.paymentInfoAdded();
        return;
      case "checkout.link_expired":
        if (options.onExpired) {
          tearDown();
          options.onExpired();
        } else fail("error");
        return;
      case "checkout.error":
        fail("error");
        return;
      case "checkout.redirect":
      case "checkout.redirect_requested": {
        if (event.event_type === "checkout.redirect" && !desktop) return;
        const target = deps.gate(redirectTarget(data));
        if (!target) return;
        if (desktop) {
          tearDown();
          const path = deps.toInAppPath(target);
          if (path) deps.desktopNavigate(path);
          else void deps.openExternal(target);
        } else {
          tearDown();
          deps.navigateTab(target);
        }
        return;
      }
      default:
        return;
    }
  };

  const mode = deps.providerMode(url);
  if (!mode || !options.elementId) {
    queueMicrotask(() => fail("load"));
    return tearDown;
  }
  readyTimer = setTimeout(() => fail("timeout"), options.readyTimeoutMs ?? 20_000);

  if (desktop) void startNative();
  else void startBrowser();
  return tearDown;

  async function startBrowser() {
    let sdk: CheckoutSdkAdapter;
    try {
      sdk = await deps.loadSdk(url);
    } catch {
      console.warn("[billing] checkout embed unavailable");
      fail("load");
      return;
    }
    if (!active) return;
    closer = () => sdk.close();
    try {
      sdk.initialise({ mode: mode!, onEvent: handleEvent });
      sdk.open({ checkoutUrl: url, elementId: options.elementId });
    } catch {
      fail("load");
    }
  }

  async function startNative() {
    const element = document.getElementById(options.elementId);
    if (!element) {
      queueMicrotask(() => fail("load"));
      return;
    }
    let lastKey: string | null = null;
    let frame: number | null = null;
    let followUntil = 0;
    let observer: ResizeObserver | null = null;
    let stopEvents: (() => void) | null = null;

    const push = (force = false) => {
      if (!active) return;
      const bounds = containerBounds(element, ready);
      const key = boundsKey(bounds);
      if (!force && key === lastKey) return;
      lastKey = key;
      void deps.updateCheckoutInlineBounds(bounds);
    };
    const onChange = () => push();
    const tick = () => {
      frame = null;
      push();
      if (active && performance.now() < followUntil) frame = requestAnimationFrame(tick);
    };
    const follow = (ms: number) => {
      if (frame !== null) cancelAnimationFrame(frame);
      followUntil = performance.now() + ms;
      frame = requestAnimationFrame(tick);
    };

    closer = () => {
      if (frame !== null) cancelAnimationFrame(frame);
      frame = null;
      observer?.disconnect();
      window.removeEventListener("resize", onChange);
      window.removeEventListener("scroll", onChange, true);
      window.removeEventListener("animationend", onChange, true);
      window.removeEventListener("transitionend", onChange, true);
      stopEvents?.();
      void deps.closeCheckoutInline();
    };

    await deps.setCheckoutActive(true);
    if (!active) {
      void deps.setCheckoutActive(false);
      return;
    }
    stopEvents = deps.listenCheckoutEvents((event) => {
      if (!active) return;
      if (event.event_type === "checkout.escape" || event.event_type === "checkout.closed") {
        tearDown();
        options.onClosed?.();
        return;
      }
      if (event.event_type === "checkout.opened" || event.event_type === "checkout.form_ready") {
        if (markReady()) {
          push(true);
          follow(250);
        }
        return;
      }
      handleEvent(event);
    });

    // The view shows this colour until the provider's form paints; the dialog's surface
    // when the theme has no root background of its own.
    const rootStyle = getComputedStyle(document.documentElement);
    const background =
      rootStyle.getPropertyValue("--root-bg-1").trim() || rootStyle.getPropertyValue("--bg-modal").trim() || null;
    const initial = containerBounds(element, false);
    lastKey = boundsKey(initial);
    if (typeof ResizeObserver !== "undefined") {
      observer = new ResizeObserver(onChange);
      observer.observe(element);
      if (element.parentElement) observer.observe(element.parentElement);
    }
    window.addEventListener("resize", onChange);
    window.addEventListener("scroll", onChange, true);
    window.addEventListener("animationend", onChange, true);
    window.addEventListener("transitionend", onChange, true);
    follow(350);

    const opened = await deps.openCheckoutInline({ url, bounds: initial, background });
    if (!active) {
      void deps.closeCheckoutInline();
      return;
    }
    if (!opened) fail("load");
  }
}

/** The hosted checkout page: the system browser on the desktop, this tab on the web. */
export function openHostedCheckout(url: string, deps: Pick<CheckoutEmbedDeps, "isDesktop" | "openExternal" | "navigateTab"> = defaultEmbedDeps): void {
  if (deps.isDesktop()) void deps.openExternal(url);
  else deps.navigateTab(url);
}
