import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { distDir, startE2E, urlOnHost, type E2E } from "./harness.ts";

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
    await page.goto(urlOnHost(e2e, "app.vellumo.ai", "/no-such-page"));
    await page.getByRole("heading", { level: 1 }).waitFor();
    await expect(page.title()).resolves.toBe("Page not found · Vellumo");
    expect(await page.evaluate(() => document.documentElement.dataset.brand)).toBe("vellumo");
    if (shots) await page.screenshot({ path: path.join(shots, "vellumo-light.png") });

    const other = await e2e.newPage();
    await other.goto(urlOnHost(e2e, "app.kestro.ai", "/no-such-page"));
    await other.getByRole("heading", { level: 1 }).waitFor();
    await expect(other.title()).resolves.toBe("Page not found · Kestro");
    expect(await other.evaluate(() => document.documentElement.dataset.brand)).toBe("kestro");
  });
});

describe("interface language", () => {
  // The not-found page's heading is a catalogue text that needs no sign-in.
  const key = "page.not_found_title";
  const russianTagline = (JSON.parse(fs.readFileSync(path.join(distDir, "../src/locales/ru/page.json"), "utf8")) as Record<string, string>)[key];
  const englishTagline = (JSON.parse(fs.readFileSync(path.join(distDir, "../src/locales/en/page.json"), "utf8")) as Record<string, string>)[key];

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
    await page.goto(e2e.baseUrl + "/no-such-page");
    await page.evaluate(() => localStorage.setItem("kestro-ui", JSON.stringify({ state: { locale: "ru" }, version: 1 })));
    await page.reload();
    await page.getByRole("heading", { level: 1 }).waitFor();
    return page;
  }

  it("shows Russian texts and <html lang=\"ru\"> once Russian is chosen", async () => {
    const page = await chooseRussian();
    expect(await page.evaluate(() => document.documentElement.lang)).toBe("ru");
    await expect(page.getByText(russianTagline!).count()).resolves.toBe(1);
    await expect(page.getByRole("region").getAttribute("aria-label")).resolves.toBe("Уведомления");
  });

  it("shows the English text of a key the Russian catalogue lacks", async () => {
    const page = await chooseRussian(key);
    expect(await page.evaluate(() => document.documentElement.lang)).toBe("ru");
    await expect(page.getByText(englishTagline!).count()).resolves.toBe(1);
    await expect(page.getByRole("region").getAttribute("aria-label")).resolves.toBe("Уведомления");
  });
});
