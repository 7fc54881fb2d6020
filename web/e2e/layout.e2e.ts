import path from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ANON_KEY, DEMO_USER } from "../../stand-in/src/areas/identity.ts";
import { startE2E, urlOnHost, visible, type E2E } from "./harness.ts";

let e2e: E2E;
let session: string;
const shots = process.env.KESTRO_SCREENSHOTS;

beforeAll(async () => {
  e2e = await startE2E();
  const answer = await fetch(`${e2e.baseUrl}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { "content-type": "application/json", apikey: ANON_KEY },
    body: JSON.stringify(DEMO_USER),
  });
  expect(answer.status).toBe(200);
  session = await answer.text();
});
afterAll(() => e2e.close());

/** A signed-in browser context: the identity session sits where the app restores it from. */
async function signedIn(options: { colorScheme?: "light" | "dark"; width?: number } = {}): Promise<BrowserContext> {
  const context = await e2e.browser.newContext({
    colorScheme: options.colorScheme ?? "light",
    viewport: { width: options.width ?? 1600, height: 900 },
  });
  await context.addInitScript((value) => {
    for (const host of ["127", "app"]) localStorage.setItem(`sb-${host}-auth-token`, value);
    // Count writes of the interface state, for the drag test.
    const original = Storage.prototype.setItem;
    (window as unknown as { uiWrites: number }).uiWrites = 0;
    Storage.prototype.setItem = function (key: string, v: string) {
      if (key === "kestro-ui") (window as unknown as { uiWrites: number }).uiWrites += 1;
      return original.call(this, key, v);
    };
  }, session);
  return context;
}

async function openDocuments(context: BrowserContext, base = e2e.baseUrl): Promise<Page> {
  const page = await context.newPage();
  await page.goto(`${base}/documents`);
  await page.locator("main#main-content").waitFor();
  return page;
}

const railButton = (page: Page, name: string) => page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name });

describe("signed-in layout", () => {
  it("shows sidebar, top bar, page and tool rail; the right panel opens, closes and keeps its width across a reload", async () => {
    const context = await signedIn();
    const page = await openDocuments(context);
    await expect(visible(page.getByRole("navigation", { name: "Navigation" }))).resolves.toBe(true);
    await expect(visible(page.locator("header.kl-topbar"))).resolves.toBe(true);

    // The panel starts open on the assistant; its rail button closes and reopens it.
    const panel = page.locator(".kl-right-panel");
    await panel.waitFor();
    await expect(visible(page.getByRole("heading", { name: "Razudeva" }))).resolves.toBe(true);
    await railButton(page, "Razudeva").click();
    await expect(panel.count()).resolves.toBe(0);
    await railButton(page, "Translate").click();
    await expect(visible(page.getByRole("heading", { name: "Translate" }))).resolves.toBe(true);
    const before = (await panel.boundingBox())!.width;
    expect(Math.round(before)).toBe(600);

    // Drag the panel's edge 120 px towards the page: one write when the drag ends.
    const separator = page.getByRole("separator", { name: "Resize tools panel" });
    const box = (await separator.boundingBox())!;
    const writesBefore = await page.evaluate(() => (window as unknown as { uiWrites: number }).uiWrites);
    await page.mouse.move(box.x + box.width / 2, box.y + 300);
    await page.mouse.down();
    for (let step = 1; step <= 12; step++) await page.mouse.move(box.x + box.width / 2 - step * 10, box.y + 300);
    await page.mouse.up();
    const writes = (await page.evaluate(() => (window as unknown as { uiWrites: number }).uiWrites)) - writesBefore;
    expect(writes).toBe(1);
    const dragged = Math.round((await panel.boundingBox())!.width);
    expect(dragged).toBeGreaterThan(700);

    await page.reload();
    await panel.waitFor();
    expect(Math.round((await panel.boundingBox())!.width)).toBe(dragged);
    await expect(visible(page.getByRole("heading", { name: "Translate" }))).resolves.toBe(true);

    await railButton(page, "Translate").click();
    await expect(panel.count()).resolves.toBe(0);
    await context.close();
  });

  it("changes the theme in every open tab when one tab's account menu changes it", async () => {
    const context = await signedIn({ colorScheme: "light" });
    const first = await openDocuments(context);
    const second = await openDocuments(context);
    const theme = (page: Page) => page.evaluate(() => document.documentElement.dataset.theme);
    expect([await theme(first), await theme(second)]).toEqual(["light", "light"]);
    await first.bringToFront();
    await first.getByRole("button", { name: "Account" }).click();
    const item = first.getByRole("menuitem", { name: /^Theme/ });
    await item.focus();
    await first.keyboard.press("ArrowLeft");
    await expect(first.waitForFunction(() => document.documentElement.dataset.theme === "dark")).resolves.toBeTruthy();
    await expect(second.waitForFunction(() => document.documentElement.dataset.theme === "dark")).resolves.toBeTruthy();
    expect(await second.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    await context.close();
  });

  it("lets the keyboard reach every control of the top bar", async () => {
    const context = await signedIn();
    const page = await openDocuments(context);
    await page.getByRole("button", { name: "Collapse sidebar" }).click();
    const controls = await page.locator("header.kl-topbar button").evaluateAll((els) => els.map((e) => e.textContent || e.getAttribute("aria-label")));
    expect(controls.length).toBeGreaterThanOrEqual(3);
    const reached = new Set<string>();
    await page.locator("body").focus();
    for (let i = 0; i < 40 && reached.size < controls.length; i++) {
      await page.keyboard.press("Tab");
      const label = await page.evaluate(() => {
        const el = document.activeElement;
        return el?.closest("header.kl-topbar") ? el.textContent || el.getAttribute("aria-label") : null;
      });
      if (label) reached.add(label);
    }
    expect([...reached].sort()).toEqual([...controls].sort());
    await context.close();
  });

  it.each([
    ["kestro", "light"],
    ["kestro", "dark"],
    ["vellumo", "light"],
    ["vellumo", "dark"],
  ] as const)("looks right for %s in the %s theme", async (brand, theme) => {
    const context = await signedIn({ colorScheme: theme });
    const base = new URL(urlOnHost(e2e, `app.${brand}.ai`, "/")).origin;
    const page = await openDocuments(context, base);
    await railButton(page, "Translate").click();
    await page.getByRole("heading", { name: "Translate" }).waitFor();
    expect(await page.evaluate(() => [document.documentElement.dataset.brand, document.documentElement.dataset.theme])).toEqual([brand, theme]);
    if (shots) await page.screenshot({ path: path.join(shots, `layout-${brand}-${theme}.png`) });
    await context.close();
  });
});
