// Plans and quotas in Chromium against the stand-in: the free demo writer's word meter
// and usage popover, a trial's countdown, the upgrade modal opened the way a tool opens
// it, and the free-week offer after an idle spell.
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { createServer, type ViteDevServer } from "vite";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { ANON_KEY, DEMO_USER } from "../../stand-in/src/areas/identity.ts";
import { installSession, seedUserSession, startE2E, type E2E } from "./harness.ts";

const here = path.dirname(fileURLToPath(import.meta.url));
const shots = process.env.KESTRO_SCREENSHOTS;
const POLL = { timeout: 20_000 };
let e2e: E2E;

beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(async () => {
  await control("/__control/reset");
});

function control(p: string, body?: unknown): Promise<Response> {
  return fetch(e2e.baseUrl + p, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

async function demoSession(): Promise<string> {
  const res = await fetch(`${e2e.baseUrl}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { "content-type": "application/json", apikey: ANON_KEY },
    body: JSON.stringify(DEMO_USER),
  });
  expect(res.status).toBe(200);
  return res.text();
}

async function openPage(base: string, session: string, pathname: string, colorScheme: "light" | "dark" = "light"): Promise<Page> {
  const context = await e2e.browser.newContext({ colorScheme, viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  await installSession(page, base, session);
  await page.goto(base + pathname);
  await page.locator("main#main-content").waitFor();
  return page;
}

const meter = (page: Page) => page.locator("button.kb-word-meter");

describe("the free demo writer's meters", () => {
  it("shows grammar used up in the word meter, and both bars in the usage ring's popover", async () => {
    const session = await demoSession();
    for (const scheme of ["light", "dark"] as const) {
      const page = await openPage(e2e.baseUrl, session, "/documents", scheme);
      await meter(page).waitFor(POLL);
      await expect(meter(page).getAttribute("aria-label")).resolves.toBe("Grammar limit reached. Other tools still work.");
      await expect(meter(page).getAttribute("data-tone")).resolves.toBe("destructive");
      await expect(meter(page).innerText()).resolves.toMatch(/Free\s*Grammar 5k\/5k/);

      await meter(page).click();
      const items = page.locator(".kb-meter-pop .kb-items li");
      await expect.poll(() => items.allInnerTexts(), POLL).toEqual(
        expect.arrayContaining([expect.stringMatching(/Translation\s+2\.6k\/3k/), expect.stringMatching(/Deep research\s+Not in your plan/)]),
      );
      if (shots) await page.screenshot({ path: path.join(shots, `billing-meter-${scheme}.png`) });
      await page.keyboard.press("Escape");

      // With the sidebar closed the rail carries the usage ring.
      await page.getByRole("button", { name: "Collapse sidebar" }).click();
      await page.locator(".kl-navrail").getByRole("button", { name: "Usage" }).click();
      const popover = page.locator(".kb-usage");
      await popover.waitFor();
      await expect(popover.getByRole("region", { name: "Plan capacity & AI allocation" }).isVisible()).resolves.toBe(true);
      await expect(popover.getByRole("region", { name: "Daily active limits" }).innerText()).resolves.toMatch(/Rewrites\s+120\/500[\s\S]*AI messages\s+3\/10/);
      await expect(popover.locator(".kb-legend").innerText()).resolves.toMatch(/Writing\s+7\.7k\/8\.5k/);
      const details = popover.getByRole("button", { name: "Detailed usage" });
      await expect(details.isDisabled()).resolves.toBe(true);
      if (shots) await page.screenshot({ path: path.join(shots, `billing-popover-${scheme}.png`) });
      await page.getByRole("button", { name: "Expand sidebar" }).click();
      await page.context().close();
    }
  });

  it("counts down a seeded trial in a banner that a dismissal hides across a reload", async () => {
    const { session } = await seedUserSession(e2e.baseUrl, {
      nativeLanguage: "ru",
      plan: "spark",
      trialEndsAt: new Date(Date.now() + 49 * 3_600_000).toISOString(),
    });
    for (const scheme of ["light", "dark"] as const) {
      const page = await openPage(e2e.baseUrl, session, "/documents", scheme);
      const banner = page.locator(".kb-trial-banner");
      await banner.waitFor(POLL);
      await expect(banner.getAttribute("data-mode")).resolves.toBe("warning");
      await expect(banner.innerText()).resolves.toContain("Rurov trial · 3 days remaining");
      if (shots) await page.screenshot({ path: path.join(shots, `billing-banner-${scheme}.png`) });
      if (scheme === "dark") {
        await banner.getByRole("button", { name: "Dismiss for now" }).click();
        await expect(banner.count()).resolves.toBe(0);
        await page.reload();
        await page.locator("main#main-content").waitFor();
        await meter(page).waitFor(POLL);
        await expect(banner.count()).resolves.toBe(0);
      }
      await page.context().close();
    }
  });
});

// The upgrade modal has no opener in this build but the tools to come, which call
// `openUpgradeModal` of the billing area. The page is served by Vite here, so the test
// imports that same module into the page and calls it as a tool would.
describe("the upgrade modal, opened as a tool opens it", () => {
  let vite: ViteDevServer;
  let devBase: string;

  beforeAll(async () => {
    vite = await createServer({
      configFile: path.resolve(here, "../vite.config.ts"),
      root: path.resolve(here, ".."),
      logLevel: "error",
      server: {
        host: "127.0.0.1",
        port: 0,
        strictPort: false,
        hmr: false,
        proxy: Object.fromEntries(["/v1", "/auth", "/__control"].map((p) => [p, { target: e2e.baseUrl }])),
      },
    });
    await vite.listen();
    devBase = vite.resolvedUrls!.local[0]!.replace(/\/$/, "");
  });
  afterAll(() => vite.close());

  async function open(page: Page, context: string, feature: string) {
    // As source text: the test runner would rewrite an import() inside a function.
    const args = JSON.stringify([context, { feature }]).slice(1, -1);
    await page.evaluate(`import("/src/billing/index.ts").then((billing) => billing.openUpgradeModal(${args}))`);
  }

  it("walls grammar with the stand-in's word packs, offers the plan for deep research, and frees the caret on Escape", async () => {
    const seeded = (await (
      await control("/__control/documents/seed", { email: DEMO_USER.email, documents: [{ title: "Methods chapter", content: "<p>Samples were taken weekly.</p>" }] })
    ).json()) as { documents: Array<{ id: string }> };
    await control("/__control/flags", { runtime: { checkoutEnabled: false } });
    const page = await openPage(devBase, await demoSession(), "/documents");
    await meter(page).waitFor(POLL);

    for (let i = 0; i < 3; i++) {
      await open(page, "quota_exceeded", "grammar");
      const dialog = page.getByRole("dialog");
      await dialog.getByText("You've reached your limit").waitFor();
      await expect.poll(() => dialog.locator(".kb-pack__words").allInnerTexts(), POLL).toEqual(["10,000 words", "25,000 words", "40,000 words"]);
      const buy = dialog.getByRole("button", { name: "Checkout unavailable" });
      await expect(buy.evaluateAll((els) => els.map((e) => (e as HTMLButtonElement).disabled))).resolves.toEqual([true, true, true]);
      if (i === 0 && shots) await page.screenshot({ path: path.join(shots, "billing-modal-wall-light.png") });
      await page.keyboard.press("Escape");
      await expect(dialog.count()).resolves.toBe(0);
    }
    // However often it opened, the stand-in heard of this offer once.
    const log = (await (await fetch(`${e2e.baseUrl}/__control/billing`)).json()) as { offerViews: Array<Record<string, string>> };
    expect(log.offerViews.filter((v) => v.surface === "upgrade_modal" && v.feature === "grammar")).toHaveLength(1);

    // A document opened next gets the caret.
    await page.getByRole("link", { name: "Methods chapter" }).first().click();
    await page.waitForURL(`**/documents/${seeded.documents[0]!.id}`);
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.closest(".kestro-prose") !== null), POLL)
      .toBe(true);
    await page.context().close();
  });

  it("shows the plan view for deep research with checkout on, its purchase open", async () => {
    await control("/__control/flags", { runtime: { checkoutEnabled: true } });
    for (const scheme of ["light", "dark"] as const) {
      const page = await openPage(devBase, await demoSession(), "/documents", scheme);
      await meter(page).waitFor(POLL);
      await open(page, "quota_exceeded", "research.deep");
      const dialog = page.locator(".kb-modal");
      await dialog.getByRole("region", { name: "Rurov" }).waitFor(POLL);
      await expect(dialog.getAttribute("data-view")).resolves.toBe("plan");
      await expect(dialog.getByRole("button", { name: "Upgrade to Rurov — $19/mo" }).isDisabled()).resolves.toBe(false);
      await expect(dialog.getByRole("note").count()).resolves.toBe(0);
      if (shots) await page.screenshot({ path: path.join(shots, `billing-modal-plan-${scheme}.png`) });
      await dialog.getByRole("button", { name: "View plans" }).click();
      await page.waitForURL("**/billing");
      await expect(dialog.count()).resolves.toBe(0);
      await page.context().close();
    }
  });
});

describe("the free-week offer", () => {
  it("shows after 8 s without input; a real answer turns Rurov on", async () => {
    await control("/__control/flags", { runtime: { trialEnabled: true } });
    const page = await openPage(e2e.baseUrl, await demoSession(), "/documents");
    await meter(page).waitFor(POLL);
    const shownAfter = Date.now();
    const dialog = page.getByRole("dialog", { name: "A free week of higher limits" });
    await dialog.waitFor({ timeout: 30_000 });
    expect(Date.now() - shownAfter).toBeGreaterThanOrEqual(7_000);
    if (shots) await page.screenshot({ path: path.join(shots, "billing-trial-offer-light.png") });

    const submit = dialog.getByRole("button", { name: "Get my free week" });
    await dialog.getByRole("textbox").fill("ааааааааааа");
    await expect(submit.isDisabled()).resolves.toBe(true);
    await dialog.getByRole("textbox").fill("Better translation of my thesis chapters");
    await submit.click();
    await page.getByText("Your free week is on. Rurov limits are active for 7 days.").waitFor(POLL);
    await expect(dialog.count()).resolves.toBe(0);
    await expect.poll(() => meter(page).innerText(), POLL).toMatch(/^Rurov/);
    await page.locator(".kb-trial-banner").waitFor(POLL);

    const log = (await (await fetch(`${e2e.baseUrl}/__control/billing`)).json()) as { trialAnswers: Array<{ answer: string; trigger: string }> };
    expect(log.trialAnswers).toEqual([expect.objectContaining({ answer: "Better translation of my thesis chapters", trigger: "limit" })]);
    await page.context().close();
  });
});
