import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { InlineBounds } from "../core/desktop/nativeBridge.ts";
import { openCheckout, type CheckoutEmbedDeps, type OpenCheckoutOptions } from "./checkoutEmbed.ts";
import { mergeSummary, priceView } from "./checkoutSummary.ts";
import type { ProviderEvent } from "./providerSdk.ts";

const URL_TEST = "https://test.checkout.dodopayments.com/session/cks_aaaaaaaaaaaaaaaaaaaaa";

/** The shell as the page sees it: every command recorded, events pushed by the test. */
function fakeShell(overrides: Partial<CheckoutEmbedDeps> = {}) {
  const calls: Array<[string, unknown]> = [];
  let listener: ((event: ProviderEvent) => void) | null = null;
  const deps: CheckoutEmbedDeps = {
    isDesktop: () => true,
    setCheckoutActive: async (active) => void calls.push(["set_checkout_active", active]),
    openCheckoutInline: async (args) => {
      calls.push(["open_checkout_inline", args]);
      return true;
    },
    updateCheckoutInlineBounds: async (bounds) => void calls.push(["update_checkout_inline_bounds", bounds]),
    closeCheckoutInline: async () => void calls.push(["close_checkout_inline", null]),
    listenCheckoutEvents: (handler) => {
      listener = handler;
      return () => {
        listener = null;
      };
    },
    loadSdk: () => Promise.reject(new Error("no script in tests")),
    providerMode: (url) => (url.startsWith("https://test.checkout.dodopayments.com/") ? "test" : null),
    gate: (url) => (typeof url === "string" && /^https:\/\/(app\.kestro\.ai|test\.checkout\.dodopayments\.com)\//.test(url) ? url : null),
    toInAppPath: (url) => (url.startsWith("https://app.kestro.ai/") ? url.slice("https://app.kestro.ai".length) : null),
    desktopNavigate: vi.fn(),
    openExternal: vi.fn(async () => true),
    navigateTab: vi.fn(),
    paymentInfoAdded: vi.fn(),
    ...overrides,
  };
  return {
    deps,
    calls,
    emit: (event_type: string, data: unknown = {}) => listener?.({ event_type, data }),
    listening: () => listener !== null,
    bounds: () => calls.filter(([c]) => c === "update_checkout_inline_bounds").map(([, b]) => b as InlineBounds),
  };
}

let container: HTMLDivElement;
let rect = { left: 100, top: 80, width: 400, height: 500 };

function options(extra: Partial<OpenCheckoutOptions> = {}): OpenCheckoutOptions {
  return { elementId: "dodo-inline-t", onFailed: vi.fn(), ...extra };
}

beforeEach(() => {
  vi.useFakeTimers();
  rect = { left: 100, top: 80, width: 400, height: 500 };
  container = document.createElement("div");
  container.id = "dodo-inline-t";
  container.getBoundingClientRect = () =>
    ({ ...rect, right: rect.left + rect.width, bottom: rect.top + rect.height, x: rect.left, y: rect.top, toJSON: () => ({}) }) as DOMRect;
  document.body.appendChild(container);
  Object.assign(window, { innerWidth: 1200, innerHeight: 800 });
});

afterEach(() => {
  container.remove();
  vi.useRealTimers();
});

describe("the checkout in the desktop shell", () => {
  it("opens the native view hidden and shows it only once the form is ready", async () => {
    const shell = fakeShell();
    const onReady = vi.fn();
    openCheckout(URL_TEST, options({ onReady }), shell.deps);
    await vi.advanceTimersByTimeAsync(400);
    const open = shell.calls.find(([c]) => c === "open_checkout_inline")![1] as { bounds: InlineBounds; url: string };
    expect(open.url).toBe(URL_TEST);
    expect(open.bounds).toEqual({ x: 100, y: 80, width: 400, height: 500, visible: false });
    expect(shell.bounds().every((b) => !b.visible)).toBe(true);

    shell.emit("checkout.form_ready");
    expect(onReady).toHaveBeenCalledTimes(1);
    expect(shell.bounds().at(-1)).toEqual({ x: 100, y: 80, width: 400, height: 500, visible: true });
  });

  it("sends a rectangle only when it changed, and keeps a tiny one hidden", async () => {
    const shell = fakeShell();
    openCheckout(URL_TEST, options(), shell.deps);
    await vi.advanceTimersByTimeAsync(10);
    shell.emit("checkout.opened");
    await vi.advanceTimersByTimeAsync(400);
    const sent = shell.bounds().length;
    window.dispatchEvent(new Event("resize"));
    expect(shell.bounds()).toHaveLength(sent);

    rect = { left: 40, top: 30, width: 9, height: 300 };
    window.dispatchEvent(new Event("resize"));
    expect(shell.bounds().at(-1)).toEqual({ x: 40, y: 30, width: 9, height: 300, visible: false });
  });

  it("clips the view to a scrolled dialog and to the window", async () => {
    const shell = fakeShell();
    const scroller = document.createElement("div");
    scroller.style.overflowY = "auto";
    scroller.getBoundingClientRect = () => ({ left: 0, top: 200, right: 1200, bottom: 500, width: 1200, height: 300, x: 0, y: 200, toJSON: () => ({}) }) as DOMRect;
    document.body.appendChild(scroller);
    scroller.appendChild(container);
    rect = { left: 100, top: 150, width: 1500, height: 500 };
    openCheckout(URL_TEST, options(), shell.deps);
    await vi.advanceTimersByTimeAsync(10);
    shell.emit("checkout.form_ready");
    expect(shell.bounds().at(-1)).toEqual({ x: 100, y: 200, width: 1100, height: 300, visible: true });
    scroller.remove();
  });

  it("tears down: checkout flag off, view closed, events no longer heard", async () => {
    const shell = fakeShell();
    const onReady = vi.fn();
    const tearDown = openCheckout(URL_TEST, options({ onReady }), shell.deps);
    await vi.advanceTimersByTimeAsync(10);
    tearDown();
    expect(shell.calls.slice(-2).map(([c, a]) => [c, a])).toEqual([
      ["set_checkout_active", false],
      ["close_checkout_inline", null],
    ]);
    expect(shell.listening()).toBe(false);
    const before = shell.calls.length;
    window.dispatchEvent(new Event("resize"));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(shell.calls).toHaveLength(before);
    expect(onReady).not.toHaveBeenCalled();
  });

  it("closes the view it was opening when torn down during the open", async () => {
    let finishOpen: (ok: boolean) => void = () => {};
    const shell = fakeShell({ openCheckoutInline: () => new Promise<boolean>((resolve) => (finishOpen = resolve)) });
    const onFailed = vi.fn();
    const tearDown = openCheckout(URL_TEST, options({ onFailed }), shell.deps);
    await vi.advanceTimersByTimeAsync(10);
    tearDown();
    const closes = () => shell.calls.filter(([c]) => c === "close_checkout_inline").length;
    const before = closes();
    finishOpen(true);
    await vi.advanceTimersByTimeAsync(10);
    expect(closes()).toBe(before + 1);
    expect(onFailed).not.toHaveBeenCalled();
  });

  it("counts a refused open as a load failure, once", async () => {
    const shell = fakeShell({ openCheckoutInline: async () => false });
    const onFailed = vi.fn();
    openCheckout(URL_TEST, options({ onFailed }), shell.deps);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(onFailed.mock.calls).toEqual([["load"]]);
  });

  it("routes a redirect to the app inside the window and ignores one to a foreign host", async () => {
    const shell = fakeShell();
    openCheckout(URL_TEST, options(), shell.deps);
    await vi.advanceTimersByTimeAsync(10);
    shell.emit("checkout.redirect_requested", { message: { redirect_to: "https://evil.example/billing?state=return" } });
    expect(shell.deps.desktopNavigate).not.toHaveBeenCalled();
    expect(shell.listening()).toBe(true);
    shell.emit("checkout.redirect_requested", { redirect_to: "https://app.kestro.ai/billing?state=return&return_token=t" });
    expect(shell.deps.desktopNavigate).toHaveBeenCalledWith("/billing?state=return&return_token=t");
    expect(shell.listening()).toBe(false);
  });

  it("passes breakdowns on, and an escape in the view closes the checkout", async () => {
    const shell = fakeShell();
    const onBreakdown = vi.fn();
    const onClosed = vi.fn();
    openCheckout(URL_TEST, options({ onBreakdown, onClosed }), shell.deps);
    await vi.advanceTimersByTimeAsync(10);
    shell.emit("checkout.breakdown", { message: { total: 3400, currency: "USD" } });
    expect(onBreakdown).toHaveBeenCalledWith({ total: 3400, currency: "USD" });
    shell.emit("checkout.escape");
    expect(onClosed).toHaveBeenCalledTimes(1);
    expect(shell.calls.at(-1)![0]).toBe("close_checkout_inline");
  });
});

describe("the checkout in a browser", () => {
  it.each([
    ["a URL that is no provider checkout", "https://app.kestro.ai/billing", "load"],
    ["a provider script that does not load", URL_TEST, "load"],
  ])("fails with load for %s", async (_name, url, reason) => {
    const shell = fakeShell({ isDesktop: () => false });
    const onFailed = vi.fn();
    openCheckout(url, options({ onFailed }), shell.deps);
    await vi.advanceTimersByTimeAsync(10);
    expect(onFailed.mock.calls).toEqual([[reason]]);
  });

  it("fails with timeout when the form never reports ready, and renews an expired link", async () => {
    let onEvent: (event: ProviderEvent) => void = () => {};
    const sdk = { initialise: vi.fn((o: { onEvent: typeof onEvent }) => (onEvent = o.onEvent)), open: vi.fn(), close: vi.fn() };
    const shell = fakeShell({ isDesktop: () => false, loadSdk: async () => sdk });
    const onFailed = vi.fn();
    openCheckout(URL_TEST, options({ onFailed }), shell.deps);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(onFailed.mock.calls).toEqual([["timeout"]]);
    expect(sdk.close).toHaveBeenCalledTimes(1);

    const onExpired = vi.fn();
    openCheckout(URL_TEST, options({ onExpired }), shell.deps);
    await vi.advanceTimersByTimeAsync(10);
    expect(sdk.open).toHaveBeenLastCalledWith({ checkoutUrl: URL_TEST, elementId: "dodo-inline-t" });
    onEvent({ event_type: "checkout.link_expired", data: {} });
    expect(onExpired).toHaveBeenCalledTimes(1);
    expect(sdk.close).toHaveBeenCalledTimes(2);
  });
});

describe("the dialog's prices", () => {
  it("shows the catalogue price until the provider's total, tax included, arrives", () => {
    const item = { type: "plan", plan: "pro", cycle: "monthly" } as const;
    expect(priceView(item, null, "en").headline).toBe("US$34");
    let summary = mergeSummary(null, { currency: "USD", subTotal: 3400, total: 3400, tax: null });
    expect(priceView(item, summary, "en").rows.tax).toBeNull();
    summary = mergeSummary(summary, { tax: 680, total: 4080, finalTotal: 4080, subTotal: null });
    const view = priceView(item, summary, "en");
    expect(view).toMatchObject({ kind: "provider", headline: "$40.80", rows: { subtotal: "$34.00", tax: "$6.80", total: "$40.80" } });
  });

  it("heads an annual plan with the monthly share, and counts yen without decimals", () => {
    const annual = { type: "plan", plan: "spark", cycle: "annual" } as const;
    expect(priceView(annual, null, "en")).toMatchObject({ headline: "US$15.83", yearly: "US$190" });
    expect(priceView(annual, { finalTotalCurrency: "JPY", finalTotal: 28800 }, "en").headline).toBe("¥2,400");
  });
});
