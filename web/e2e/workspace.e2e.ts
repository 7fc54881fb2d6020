// The workspace as a writer uses it: several documents open as tabs, a source beside a
// draft, and all of it back after a reload of the browser tab.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, POLL, seedUserSession, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

const long = (label: string) => Array.from({ length: 80 }, (_, i) => `<p>${label} paragraph ${i + 1} of a long chapter.</p>`).join("");

async function writerWithDocuments(titles: string[], width = 1280) {
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es" });
  const seeded = (await (
    await control(e2e, "/__control/documents/seed", { email, documents: titles.map((title) => ({ title, content: `<h1>${title}</h1>${long(title)}` })) })
  ).json()) as { documents: Array<{ id: string; title: string }> };
  const context = await e2e.newContext();
  const page = await context.newPage();
  await page.setViewportSize({ width, height: 800 });
  await installSession(page, e2e.baseUrl, session);
  return { page, ids: seeded.documents.map((d) => d.id) };
}

async function openDoc(page: Page, id: string) {
  await page.goto(`${e2e.baseUrl}/documents/${id}`);
  await page.locator(`[data-document-id="${id}"] .kestro-prose[contenteditable=true]`).waitFor(POLL);
}

const tabTitles = (page: Page) => page.locator("[role=tablist] [role=tab]").allInnerTexts();
const scrollOf = (page: Page, id: string) =>
  page.evaluate((docId) => document.querySelector(`[data-document-id="${docId}"] [data-scroll-container="true"]`)?.scrollTop ?? -1, id);

describe("workspace tabs", () => {
  it("keeps three documents and a source as tabs, splits them, and brings it all back after a reload", async () => {
    const { page, ids } = await writerWithDocuments(["Alpha", "Beta", "Gamma"]);
    for (const id of ids) await openDoc(page, id);
    await expect.poll(() => tabTitles(page), POLL).toEqual(["Alpha", "Beta", "Gamma"]);

    // Choosing a tab shows its document; its scroll position is its own.
    await page.getByRole("tab", { name: "Beta" }).click();
    await page.waitForURL(`**/documents/${ids[1]}`);
    await page.locator(`[data-document-id="${ids[1]}"] .kestro-prose[contenteditable=true]`).waitFor(POLL);
    await page.evaluate((docId) => {
      document.querySelector(`[data-document-id="${docId}"] [data-scroll-container="true"]`)!.scrollTop = 900;
    }, ids[1]);
    await page.waitForTimeout(300);

    // A source opens as a preview tab; "Open Alongside" shows it beside the draft.
    await page.goto(`${e2e.baseUrl}/library/source/src-12345678`);
    await expect.poll(() => tabTitles(page), POLL).toContain("PDF Source src-1");
    await page.locator("[data-pdf-pane]").waitFor(POLL);
    const pdfTab = page.locator(".kw-tab", { has: page.getByRole("tab", { name: "PDF Source src-1" }) });
    await pdfTab.hover();
    await pdfTab.getByRole("button", { name: "Open Alongside" }).click();
    const separator = page.getByRole("separator", { name: "Resize the document and source panes" });
    await separator.waitFor(POLL);
    // The PDF was active: the document pane shows the most recent document beside it.
    await page.locator(`[data-document-id="${ids[1]}"]`).waitFor(POLL);

    // Drag the split so the document pane takes 80 %.
    const group = await page.locator(".kw-split").boundingBox();
    const handle = await separator.boundingBox();
    await page.mouse.move(handle!.x + handle!.width / 2, handle!.y + handle!.height / 2);
    await page.mouse.down();
    await page.mouse.move(group!.x + group!.width * 0.8, handle!.y + handle!.height / 2, { steps: 8 });
    await page.mouse.up();
    const stored = () =>
      page.evaluate(() => {
        const key = Object.keys(sessionStorage).find((k) => k.startsWith("kestro:workspace:"))!;
        return JSON.parse(sessionStorage.getItem(key)!) as { split: { ratio: number; secondaryTabId: string | null } };
      });
    await expect.poll(async () => Math.round((await stored()).split.ratio * 10) / 10, POLL).toBe(0.8);
    if (shots) await page.screenshot({ path: path.join(shots, "workspace-split.png") });

    await page.reload();
    await expect.poll(() => tabTitles(page), POLL).toEqual(["Alpha", "Beta", "Gamma", "PDF Source src-1"]);
    await page.locator(".kw-split").waitFor(POLL);
    const widths = await page.evaluate(() => {
      const doc = document.querySelector<HTMLElement>("[data-panel][id=ws-doc], #ws-doc")!.getBoundingClientRect().width;
      const pdf = document.querySelector<HTMLElement>("[data-panel][id=ws-pdf], #ws-pdf")!.getBoundingClientRect().width;
      return doc / (doc + pdf);
    });
    expect(widths).toBeGreaterThan(0.75);
    expect(widths).toBeLessThan(0.85);
    await expect.poll(() => scrollOf(page, ids[1]!), POLL).toBeGreaterThanOrEqual(890);

    // Closing the source's tab dismisses the split; the document stays as it was.
    await pdfTab.hover();
    await pdfTab.getByRole("button", { name: "Close tab" }).click();
    await expect.poll(() => page.locator(".kw-split").count(), POLL).toBe(0);
    await page.waitForURL(`**/documents/${ids[1]}`);
    await expect.poll(() => tabTitles(page), POLL).toEqual(["Alpha", "Beta", "Gamma"]);
  });

  it("lists the tabs that do not fit in the overflow menu and opens one from there", async () => {
    const { page, ids } = await writerWithDocuments(["A first chapter", "A second chapter", "A third chapter", "A fourth chapter", "A fifth chapter"], 760);
    for (const id of ids) await openDoc(page, id);
    const overflow = page.getByRole("button", { name: "More open tabs" });
    await overflow.waitFor(POLL);
    // The active tab is always in view.
    await expect.poll(() => tabTitles(page), POLL).toContain("A fifth chapter");
    if (shots) await page.screenshot({ path: path.join(shots, "workspace-narrow.png") });
    await overflow.click();
    const menu = page.getByRole("menu", { name: "More open tabs" });
    await menu.getByText("A third chapter").first().click();
    await page.waitForURL(`**/documents/${ids[2]}`);
    await expect.poll(() => tabTitles(page), POLL).toContain("A third chapter");
  });
});
