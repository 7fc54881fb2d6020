import { describe, expect, it } from "vitest";
import { checkoutUrlGateSettings, gateUrlWith, localCheckoutOrigins } from "./checkoutUrlGate.ts";

const release = checkoutUrlGateSettings({}, "https://app.kestro.ai");
const local = checkoutUrlGateSettings({}, "http://127.0.0.1:8787");

describe("checkout URL gate", () => {
  it.each([
    ["provider test checkout", "https://test.checkout.dodopayments.com/session/cks_abc", true],
    ["provider host in capitals", "https://CHECKOUT.DodoPayments.com/buy/x", true],
    ["app host of the second brand", "https://app.vellumo.ai/billing?state=return", true],
    ["sub-domain of a provider domain", "https://billing.stripe.com/p/session/1", true],
    ["product domain itself", "https://kestro.ai/pricing", true],
    ["suffix without a label boundary", "https://evil-stripe.com/pay", false],
    ["provider domain inside another host", "https://stripe.com.evil.example/pay", false],
    ["plain http on a provider host", "http://checkout.dodopayments.com/buy/x", false],
    ["user name before a foreign host", "https://checkout.stripe.com:pw@evil.example/", false],
    ["user name before an allowed host", "https://me@checkout.stripe.com/", false],
    ["javascript scheme", "javascript:alert(1)", false],
    ["not a URL", "checkout please", false],
    ["loopback http in a release build", "http://127.0.0.1:8787/billing", false],
  ])("%s", (_name, url, passes) => {
    expect(gateUrlWith(url, release) !== null).toBe(passes);
  });

  it("answers the normalised URL", () => {
    expect(gateUrlWith(" https://Test.Checkout.DodoPayments.com/session/cks_1 ", release)).toBe(
      "https://test.checkout.dodopayments.com/session/cks_1",
    );
  });

  it("accepts loopback http only on the origins a local build names", () => {
    expect(localCheckoutOrigins("http://127.0.0.1:8787")).toEqual(["http://127.0.0.1:8787", "http://localhost:8787"]);
    expect(gateUrlWith("http://localhost:8787/session/cks_1", local)).toBe("http://localhost:8787/session/cks_1");
    expect(gateUrlWith("http://127.0.0.1:8787/billing?state=return", local)).not.toBeNull();
    expect(gateUrlWith("http://127.0.0.1:9999/billing", local)).toBeNull();
    expect(gateUrlWith("http://localhost/billing", local)).toBeNull();
    expect(localCheckoutOrigins("http://app.kestro.ai:8787")).toEqual([]);
    expect(localCheckoutOrigins("https://127.0.0.1:8787")).toEqual([]);
  });
});
