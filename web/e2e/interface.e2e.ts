import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startE2E, urlOnHost, type E2E } from "./harness.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

const shots = process.env.KESTRO_SCREENSHOTS;

describe("theme and brand before the first paint", () => {
  it("paints a marketing link with ?theme=dark dark from the first frame and drops the parameter", async () => {
    const context = await e2e.browser.newContext({ colorScheme: "light" });
    const page = await context.newPage();
    await page.addInitScript(() => {
      requestAnimationFrame(() => {
        const root = document.documentElement;
        (window as unknown as { firstFrame: unknown }).firstFrame = {
          theme: root.dataset.theme,
          dark: root.classList.contains("dark"),
          background: getComputedStyle(root).backgroundColor,
          search: location.search,
        };
      });
    });
    await page.goto(e2e.baseUrl + "/login?theme=dark");
    await page.waitForFunction(() => "firstFrame" in window);
    const first = await page.evaluate(() => (window as unknown as { firstFrame: Record<string, unknown> }).firstFrame);
    expect(first).toEqual({ theme: "dark", dark: true, background: "rgb(14, 20, 18)", search: "" });
    expect(new URL(page.url()).pathname).toBe("/login");
    expect(new URL(page.url()).searchParams.has("theme")).toBe(false);
    // The choice sticks: the next load without the parameter is still dark.
    await page.goto(e2e.baseUrl + "/login");
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe("dark");
    if (shots) await page.screenshot({ path: path.join(shots, "login-dark.png") });
    await context.close();
  });

  it("shows the second brand's name and title on its host", async () => {
    const page = await e2e.newPage();
    await page.addInitScript(() => {
      requestAnimationFrame(() => {
        (window as unknown as { firstFrame: unknown }).firstFrame = {
          brand: document.documentElement.dataset.brand,
          title: document.title,
        };
      });
    });
    await page.goto(urlOnHost(e2e, "app.vellumo.ai", "/login"));
    await page.waitForFunction(() => "firstFrame" in window);
    expect(await page.evaluate(() => (window as unknown as { firstFrame: unknown }).firstFrame)).toEqual({
      brand: "vellumo",
      title: "Vellumo — Editor",
    });
    await page.getByRole("heading", { level: 1 }).waitFor();
    expect(await page.locator("body").innerText()).toContain("Vellumo");
    expect(await page.locator("body").innerText()).not.toContain("Kestro");
    expect(await page.title()).toContain("Vellumo");
    if (shots) await page.screenshot({ path: path.join(shots, "vellumo-login.png") });

    const other = await e2e.newPage();
    await other.goto(urlOnHost(e2e, "app.kestro.ai", "/login"));
    await other.getByRole("heading", { level: 1 }).waitFor();
    expect(await other.evaluate(() => document.documentElement.dataset.brand)).toBe("kestro");
    expect(await other.locator("body").innerText()).toContain("Kestro");
  });
});

describe("interface language", () => {
  const cyrillic = /[А-Яа-яЁё]/;

  async function chooseRussian(removeFromRussian?: string) {
    const page = await e2e.newPage();
    if (removeFromRussian) {
      // Serve a Russian catalogue that lacks one key.
      await page.route(/\/assets\/locale-ru-[^/]+\.js$/, async (route) => {
        const response = await route.fetch();
        const body = (await response.text()).replaceAll(`"${removeFromRussian}"`, `"${removeFromRussian}.gone"`);
        await route.fulfill({ response, body });
      });
    }
    await page.goto(e2e.baseUrl + "/login");
    await page.evaluate(() => localStorage.setItem("kestro-ui", JSON.stringify({ state: { locale: "ru" }, version: 1 })));
    await page.reload();
    await page.getByRole("heading", { level: 1 }).waitFor();
    return page;
  }

  it("shows Russian texts and <html lang=\"ru\"> once Russian is chosen", async () => {
    const page = await chooseRussian();
    expect(await page.evaluate(() => document.documentElement.lang)).toBe("ru");
    expect(await page.getByRole("heading", { level: 1 }).textContent()).toMatch(cyrillic);
    await expect(page.getByRole("region").getAttribute("aria-label")).resolves.toBe("Уведомления");
  });

  it("shows the English text of a key the Russian catalogue lacks", async () => {
    const page = await chooseRussian("toast.region");
    expect(await page.evaluate(() => document.documentElement.lang)).toBe("ru");
    expect(await page.getByRole("heading", { level: 1 }).textContent()).toMatch(cyrillic);
    await expect(page.getByRole("region").getAttribute("aria-label")).resolves.toBe("Notifications");
  });
});
