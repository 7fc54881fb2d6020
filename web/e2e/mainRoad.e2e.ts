// The main road as a new writer meets it, in both themes and at the widths where the
// right panel overlays the page (the desktop's default 1200 px window) or sits beside it:
// sign-in, the documents list and a document with the History tab's menu open must be
// readable (axe-core's contrast rule) and hide no interactive element; every menu of the
// History tab opens above the panel and its items answer a mouse click.
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { installSession, seedUserSession, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
// Contrast, and interactive elements that assistive technology is told are not there.
const AXE_RULES = ["color-contrast", "aria-hidden-focus", "nested-interactive"];

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

type Theme = "light" | "dark";

async function context(theme: Theme, width: number): Promise<BrowserContext> {
  // bypassCSP: axe is evaluated into the page, which the app's policy would refuse.
  return e2e.browser.newContext({ colorScheme: theme, viewport: { width, height: 800 }, bypassCSP: true });
}

/** A signed-in writer with one document that has two saved versions. */
async function writerWithHistory(page: Page): Promise<string> {
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es" });
  const seeded = (await (
    await fetch(e2e.baseUrl + "/__control/documents/seed", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email, documents: [{ title: "Übung: Einleitung", content: "<h1>Übung: Einleitung</h1><p>Erster Entwurf.</p>" }] }),
    })
  ).json()) as { documents: Array<{ id: string }> };
  await installSession(page, e2e.baseUrl, session);
  const id = seeded.documents[0]!.id;
  const token = JSON.parse(session) as { access_token: string };
  for (const label of ["Erste Fassung", "Zweite Fassung"]) {
    await fetch(`${e2e.baseUrl}/v1/documents/${id}/versions`, {
      method: "POST",
      headers: { "content-type": "application/json", authorization: `Bearer ${token.access_token}` },
      body: JSON.stringify({ label }),
    });
  }
  return id;
}

async function openHistory(page: Page) {
  await page.getByRole("button", { name: "Score", exact: true }).click();
  await page.getByRole("tab", { name: "History" }).click();
  const panel = page.getByRole("tabpanel", { name: "History" });
  await panel.getByRole("list", { name: "History" }).getByRole("listitem").first().waitFor();
  return panel;
}

async function axeViolations(page: Page): Promise<string[]> {
  // Transitions and the toast's entry animation settle first: axe reads the painted colours.
  await page.waitForTimeout(400);
  const installed = await page.evaluate(() => typeof (window as unknown as { axe?: unknown }).axe !== "undefined");
  if (!installed) await page.evaluate(axeSource);
  const result = (await page.evaluate(
    (rules) =>
      (window as unknown as { axe: { run: (c: unknown, o: unknown) => Promise<unknown> } }).axe.run(document, {
        runOnly: { type: "rule", values: rules },
        resultTypes: ["violations"],
      }),
    AXE_RULES,
  )) as { violations: Array<{ id: string; nodes: Array<{ target: string[]; failureSummary: string }> }> };
  return result.violations.flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(" ")} — ${n.failureSummary}`));
}

/** The element under the middle of `locator` is the locator's own element or inside it. */
async function isOnTop(page: Page, selector: ReturnType<Page["locator"]>): Promise<boolean> {
  return selector.evaluate((element) => {
    const box = element.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return hit !== null && (hit === element || element.contains(hit));
  });
}

describe("main road readable in both themes", () => {
  for (const theme of ["light", "dark"] as const) {
    for (const width of [1200, 1700]) {
      it(`sign-in, documents and a document with the History menu open: ${theme}, ${width} px`, async () => {
        const ctx = await context(theme, width);
        try {
          const signIn = await ctx.newPage();
          await signIn.goto(`${e2e.baseUrl}/login`);
          await signIn.getByRole("button", { name: "Email me a sign-in link" }).waitFor();
          await signIn.getByRole("button", { name: "Continue with Google" }).waitFor();
          if (shots) await signIn.screenshot({ path: path.join(shots, `signin-${theme}-${width}.png`) });
          expect(await axeViolations(signIn)).toEqual([]);

          const page = await ctx.newPage();
          const id = await writerWithHistory(page);
          await page.goto(`${e2e.baseUrl}/documents`);
          await page.locator(".home-row__title", { hasText: "Übung: Einleitung" }).waitFor();
          if (shots) await page.screenshot({ path: path.join(shots, `documents-${theme}-${width}.png`) });
          expect(await axeViolations(page)).toEqual([]);

          await page.goto(`${e2e.baseUrl}/documents/${id}`);
          await page.locator(".kestro-prose[contenteditable=true]").waitFor();
          const panel = await openHistory(page);
          await panel.getByRole("button", { name: /^More actions for / }).first().click();
          const menu = page.getByRole("menu");
          await menu.waitFor();
          if (shots) await page.screenshot({ path: path.join(shots, `history-menu-${theme}-${width}.png`) });
          expect(await axeViolations(page)).toEqual([]);
        } finally {
          await ctx.close();
        }
      });
    }
  }
});

describe("History tab menus at the desktop's default width", () => {
  it("opens every version's menu above the overlaid panel and runs its items by mouse; Rename focuses the name field", async () => {
    const ctx = await context("light", 1200);
    try {
      const page = await ctx.newPage();
      const id = await writerWithHistory(page);
      await page.goto(`${e2e.baseUrl}/documents/${id}`);
      await page.locator(".kestro-prose[contenteditable=true]").waitFor();
      const panel = await openHistory(page);
      const rows = panel.getByRole("list", { name: "History" }).getByRole("listitem");
      await expect.poll(() => rows.count()).toBe(2);

      for (const label of ["Zweite Fassung", "Erste Fassung"]) {
        const row = rows.filter({ hasText: label });
        const open = async () => {
          await row.getByRole("button", { name: `More actions for ${label}` }).click();
          await page.getByRole("menu").waitFor();
          for (const item of await page.getByRole("menuitem").all()) expect(await isOnTop(page, item)).toBe(true);
        };

        // Escape closes the menu and leaves the panel open.
        await open();
        await page.keyboard.press("Escape");
        await expect.poll(() => page.getByRole("menu").count()).toBe(0);
        await panel.waitFor();

        await open();
        await page.getByRole("menuitem", { name: "View changes" }).click();
        await row.getByText(/No changes from the current document|./).first().waitFor();
        await expect.poll(() => page.getByRole("menu").count()).toBe(0);

        await open();
        await page.getByRole("menuitem", { name: "Rename" }).click();
        const field = row.getByRole("textbox", { name: "Name this version" });
        await field.waitFor();
        await expect.poll(() => field.evaluate((el) => el === document.activeElement)).toBe(true);
        // Escape leaves the rename, not the panel.
        await page.keyboard.press("Escape");
        await expect.poll(() => field.count()).toBe(0);
        await panel.waitFor();

        await open();
        await page.getByRole("menuitem", { name: "Pin" }).click();
        await row.getByRole("img", { name: "Pinned" }).waitFor();
      }

      const first = rows.filter({ hasText: "Erste Fassung" });
      await first.getByRole("button", { name: "More actions for Erste Fassung" }).click();
      await page.getByRole("menuitem", { name: "Delete" }).click();
      await expect.poll(() => rows.count(), { timeout: 20_000 }).toBe(1);
      if (shots) await page.screenshot({ path: path.join(shots, "history-menus-1200.png") });
    } finally {
      await ctx.close();
    }
  });
});

describe("sign-in screen", () => {
  it("keeps the e-mail form in place while the social button arrives", async () => {
    await fetch(e2e.baseUrl + "/__control/fail", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ path: "/auth/v1/settings", kind: "delay", delayMs: 1500, count: 5 }),
    });
    const ctx = await context("light", 1200);
    try {
      const page = await ctx.newPage();
      await page.goto(`${e2e.baseUrl}/login`);
      const field = page.getByRole("textbox", { name: "Email" });
      await field.waitFor();
      const before = (await field.boundingBox())!.y;
      await page.getByRole("button", { name: "Continue with Google" }).waitFor();
      expect((await field.boundingBox())!.y).toBe(before);
    } finally {
      await ctx.close();
      await fetch(e2e.baseUrl + "/__control/fail", { method: "DELETE" });
    }
  });
});
