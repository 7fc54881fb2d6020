// Buying a plan in Chromium against the stand-in and its fake payment provider: the
// billing page's Pro card opens the checkout dialog with the provider's form inside;
// the paying card ends on the verified success view, the declining one on the failure
// view, Cancel on the cancelled view.
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { control, installSession, POLL, seedUserSession, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;

beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(async () => {
  await control(e2e, "/__control/reset", {});
  await control(e2e, "/__control/flags", { runtime: { checkoutEnabled: true } });
});

/** A free writer on the billing page, with the provider's script held back a moment so the reference price shows first. */
async function billingPage(): Promise<Page> {
  const { session } = await seedUserSession(e2e.baseUrl, { plan: "free", nativeLanguage: "es" });
  const context = await e2e.browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  await page.route("**/checkout-sdk.js", async (route) => {
    await new Promise((r) => setTimeout(r, 1500));
    await route.continue();
  });
  await installSession(page, e2e.baseUrl, session);
  await page.goto(e2e.baseUrl + "/billing");
  await page.getByTestId("plan-cta-pro").waitFor(POLL);
  return page;
}

async function openProCheckout(page: Page) {
  if (shots) await page.screenshot({ path: path.join(shots, "billing-page.png") });
  await page.getByTestId("plan-cta-pro").click();
  const dialog = page.locator(".kc-modal");
  await dialog.waitFor(POLL);
  await expect(dialog.locator(".kc-price__label").innerText()).resolves.toMatch(/catalog reference \(usd\)/i);
  await expect(dialog.getByTestId("checkout-headline").innerText()).resolves.toBe("US$34");
  if (shots) await page.screenshot({ path: path.join(shots, "checkout-reference-price.png") });
  // The provider reports the order, then the tax for the writer's address.
  await expect.poll(() => dialog.locator(".kc-price__label").innerText(), POLL).toMatch(/total incl\. tax/i);
  await expect.poll(() => dialog.getByTestId("checkout-headline").innerText(), POLL).toBe("$40.80");
  const form = dialog.frameLocator("iframe");
  await form.locator("#card").waitFor(POLL);
  if (shots) await page.screenshot({ path: path.join(shots, "checkout-dialog.png") });
  return { dialog, form };
}

describe("buying Pro from the billing page", () => {
  it("with the paying card ends on the verified success view, the writer now on Pro", async () => {
    const page = await billingPage();
    const { form } = await openProCheckout(page);
    await form.locator("#card").fill("4242 4242 4242 4242");
    await form.locator("#pay").click();
    await page.waitForURL(/\/billing\?state=return&return_token=/, POLL);
    await page.getByRole("heading", { name: "You're all set!" }).waitFor(POLL).catch(async (error: unknown) => {
      if (shots) await page.screenshot({ path: path.join(shots, "checkout-success-missing.png") });
      throw error;
    });
    await expect(page.getByTestId("plan-badge").innerText()).resolves.toBe("Pro");
    await expect(page.getByText("Your Pro plan is now active.").count()).resolves.toBe(1);
    // Every request key of the finished purchase is gone.
    await expect(page.evaluate(() => Object.keys(sessionStorage).filter((k) => k.startsWith("kestro:billing:checkout-request:")))).resolves.toEqual([]);
    if (shots) await page.screenshot({ path: path.join(shots, "checkout-success.png") });
    await page.context().close();
  });

  it("with the declining card ends on the failure view, offering Pro again", async () => {
    const page = await billingPage();
    const { form } = await openProCheckout(page);
    await form.locator("#card").fill("4000 0000 0000 0002");
    await form.locator("#pay").click();
    await page.getByRole("heading", { name: /Payment didn.t go through/ }).waitFor(POLL);
    await page.getByRole("button", { name: "Pay for Pro again" }).waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "checkout-declined.png") });
    await page.context().close();
  });

  it("cancelled in the form ends on the cancelled view, nothing bought", async () => {
    const page = await billingPage();
    const { form } = await openProCheckout(page);
    await form.locator("#cancel").click();
    await page.getByRole("heading", { name: "Checkout cancelled" }).waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "checkout-cancelled.png") });
    await page.context().close();
  });

  it("never opens a checkout URL outside the allow-list", async () => {
    const page = await billingPage();
    await page.route("**/v1/billing/checkout", (route) =>
      route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ data: { checkoutUrl: "https://evil.example/session/cks_x" } }) }),
    );
    await page.getByTestId("plan-cta-pro").click();
    await page.getByRole("alert").filter({ hasText: "Checkout could not be started" }).waitFor(POLL);
    expect(page.url()).toBe(e2e.baseUrl + "/billing");
    await expect(page.locator(".kc-modal").count()).resolves.toBe(0);
    await page.context().close();
  });
});
