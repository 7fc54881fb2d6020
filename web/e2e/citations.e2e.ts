// Citations as a writer meets them: a document citing in plain text becomes chips, new
// citations come from the picker, a style change rewrites text and reference list (pages
// kept), the hover card switches a citation's form, a free plan's list stays locked,
// and reference managers connect without keeping the Zotero key.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, seedUserSession, startE2E, storedDocument, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

async function openDemo(profile: Record<string, unknown> = {}, worksCited = true) {
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "ru", targetLanguage: "en", occupation: "student", plan: "pro", ...profile });
  const demo = (await (await control(e2e, "/__control/citations/demo", { email, worksCited })).json()) as { documentId: string; citationIds: string[] };
  const page = await (await e2e.newContext()).newPage();
  await page.setViewportSize({ width: 1500, height: 950 });
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents/${demo.documentId}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor();
  return { page, email, ...demo };
}

const chips = (page: Page) => page.locator(".kestro-prose .kestro-cite");
const chipTexts = (page: Page) => chips(page).evaluateAll((els) => els.map((el) => el.textContent));

async function openPanel(page: Page, tab: "Sources" | "Bibliography") {
  if (!(await page.locator("[data-citations-panel]").isVisible())) await page.keyboard.press("Control+Shift+B");
  await page.locator("[data-citations-panel]").waitFor();
  await page.locator("[data-citations-panel] [role=tab]", { hasText: tab }).click();
}

describe("citations in a document", () => {
  it("turns the demo's plain citations into chips, keeping the page and leaving Works Cited as text", async () => {
    const { page, documentId } = await openDemo();
    await expect.poll(() => chipTexts(page), { timeout: 15_000 }).toEqual([
      "(Lee & Park, 2020)",
      "(Hyland, 2019, p. 14)",
      "Hyland (2019)",
      "(Coxhead, 2016)",
      "(Lee & Park, 2020)",
    ]);
    await expect.poll(() => page.locator(".kestro-prose .kestro-cite[data-cite-page='14']").count()).toBe(1);
    await expect.poll(() => page.locator(".kestro-prose [data-cite-cluster]").count()).toBe(2);
    // The reference under "Works Cited" is text, not a citation.
    expect(await page.locator(".kestro-prose p").last().locator(".kestro-cite").count()).toBe(0);
    // Undo right after opening takes nothing away.
    await page.locator(".kestro-prose p").first().click();
    await page.keyboard.press("Control+Z");
    expect(await chips(page).count()).toBe(5);
    if (shots) await page.screenshot({ path: path.join(shots, "citations-chips.png") });
    // The chips are saved with the document.
    await expect.poll(async () => (await storedDocument(e2e, documentId)).document.content, { timeout: 15_000 }).toContain('data-cite-page="14"');
  });

  it("inserts from the picker's identifier, topic and library tabs before a sentence's full stop", async () => {
    const { page } = await openDemo();
    await expect.poll(() => chips(page).count(), { timeout: 15_000 }).toBe(5);
    // Caret after the first sentence's full stop and its space.
    const first = page.locator(".kestro-prose p").first();
    await first.click();
    await page.keyboard.press("End");
    await page.keyboard.type(" New claim. ");
    await page.locator("[data-toolbar-cite]").click();
    const picker = page.locator("[data-citation-picker]");
    await picker.waitFor();
    await picker.locator("[data-picker-identifier]").fill("https://doi.org/10.1016/j.jslw.2020.100714");
    await picker.locator("[data-picker-fetch]").click();
    await picker.locator("[data-picker-result]").waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "citations-picker-identifier.png") });
    await picker.locator("[data-picker-insert]").click();
    await expect.poll(() => first.textContent(), { timeout: 10_000 }).toContain("New claim (Lee & Park, 2020).");

    // Topic search, from the selection menu's "Cite this" prefill path.
    await page.keyboard.press("Control+Shift+C");
    await picker.waitFor();
    await picker.locator("[role=tab]", { hasText: "Topic" }).click();
    await picker.locator("[data-picker-topic]").fill("corrective feedback");
    await picker.locator("[data-picker-topic]").press("Enter");
    await picker.locator("[data-picker-candidate]").first().waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "citations-picker-topic.png") });
    await picker.locator("[data-picker-candidate]").first().getByRole("button", { name: "Insert in document" }).click();
    await expect.poll(() => chipTexts(page), { timeout: 10_000 }).toContain("(Bitchener & Ferris, 2012)");

    // The writer's library.
    await page.locator("[data-toolbar-cite]").click();
    await picker.locator("[role=tab]", { hasText: "My library" }).click();
    await picker.locator("[data-picker-source='src-feedback']").click();
    await expect.poll(() => chipTexts(page), { timeout: 10_000 }).toContain("(Hyland & Hyland, 2019)");
  });

  it("switches APA 7 to IEEE keeping pages, updates the reference list, and hovers a citation", async () => {
    const { page } = await openDemo({}, false);
    await expect.poll(() => chips(page).count(), { timeout: 15_000 }).toBe(5);
    await openPanel(page, "Bibliography");
    await page.locator("[data-insert-bibliography]").click();
    await expect.poll(() => page.locator(".kestro-prose .kestro-bibliography__item").count(), { timeout: 10_000 }).toBe(3);
    await expect.poll(() => page.locator(".kestro-prose .kestro-bibliography__item").first().textContent()).toMatch(/^Coxhead, A\./);

    await page.locator("[data-style-pill]").click();
    await page.getByRole("menuitem", { name: "IEEE", exact: true }).click();
    await expect.poll(() => chipTexts(page), { timeout: 15_000 }).toEqual(["[1]", "[2, p. 14]", "[2]", "[3]", "[1]"]);
    await expect.poll(() => page.locator(".kestro-prose .kestro-bibliography__item").first().textContent(), { timeout: 15_000 }).toMatch(/^\[1\] M\. Lee and S\. Park/);
    await expect.poll(() => page.locator("[data-reference-entry]").first().textContent()).toMatch(/^\[1\] M\. Lee/);
    if (shots) await page.screenshot({ path: path.join(shots, "citations-ieee.png") });

    // Back to APA 7: the page survives the round trip.
    await page.locator("[data-style-pill]").click();
    await page.getByRole("menuitem", { name: "APA 7", exact: true }).click();
    await expect.poll(() => chipTexts(page), { timeout: 15_000 }).toContain("(Hyland, 2019, p. 14)");

    // A journal's style from the whole list: the citation at page 14 follows it too.
    await page.locator("[data-style-pill]").click();
    await page.getByRole("menuitem", { name: "Browse all styles" }).click();
    await page.locator("[data-style-search]").fill("nature");
    await page.locator("[data-style-id='nature']").click();
    await expect.poll(() => chipTexts(page), { timeout: 15_000 }).toEqual(["1", "2", "2", "3", "1"]);
    await page.locator("[data-style-pill]").click();
    await page.getByRole("menuitem", { name: "APA 7", exact: true }).click();
    await expect.poll(() => chipTexts(page), { timeout: 15_000 }).toContain("(Hyland, 2019, p. 14)");

    // Hovering a citation shows its source; the narrative form can be chosen.
    if (await page.locator(".kl-panel-backdrop").isVisible()) await page.locator(".kl-panel-backdrop").click({ position: { x: 5, y: 5 } });
    await page.locator("[data-citations-panel]").waitFor({ state: "hidden" });
    await chips(page).nth(3).hover();
    const card = page.locator("[data-citation-hover-card]");
    await card.waitFor();
    await expect.poll(() => card.textContent()).toContain("Corpus approaches to academic vocabulary");
    if (shots) await page.screenshot({ path: path.join(shots, "citations-hover.png") });
    await card.locator("[data-hover-narrative]").click();
    await expect.poll(() => chips(page).nth(3).textContent()).toBe("Coxhead (2016)");
  });

  it("keeps a free plan's locked list from being copied, inserted or exported", async () => {
    const { page, email, documentId } = await openDemo({ plan: "free" }, false);
    await control(e2e, "/__control/citations/add", { email, documentId, records: [{ title: "Fourth source", authors: [{ last: "Diaz", first: "Ana" }], year: 2021 }] });
    // The chips made on opening are saved before the page is read again.
    await expect.poll(async () => (await storedDocument(e2e, documentId)).document.content, { timeout: 15_000 }).toContain("data-kestro-citation");
    await page.reload();
    await page.locator(".kestro-prose[contenteditable=true]").waitFor();
    await openPanel(page, "Bibliography");
    await page.locator("[data-references-locked]").first().waitFor();
    for (const selector of ["[data-copy-all]", "[data-insert-bibliography]", "[data-export='bib']", "[data-export='ris']"]) {
      expect(await page.locator(selector).isDisabled()).toBe(true);
    }
    expect(await page.locator("[data-bibliography-tab]").textContent()).not.toContain("Diaz");
    if (shots) await page.screenshot({ path: path.join(shots, "citations-locked.png") });
  });
});

describe("importing, exporting and deleting", () => {
  it("imports a .bib file, exports it twice, and deletes a citation from its card", async () => {
    const { page } = await openDemo({}, false);
    await expect.poll(() => chips(page).count(), { timeout: 15_000 }).toBe(5);
    await openPanel(page, "Sources");
    await page.locator("[data-panel-import]").setInputFiles({
      name: "mine.BIB",
      mimeType: "application/x-bibtex",
      buffer: Buffer.from("@article{k, title={Imported study of revision}, author={Novak, Jana}, year={2018}, journal={Lingua}}"),
    });
    await expect.poll(() => page.locator("[data-source-item]").count(), { timeout: 10_000 }).toBe(4);
    await expect.poll(() => page.locator("[data-sources-tab]").textContent()).toContain("Imported study of revision");

    await openPanel(page, "Bibliography");
    for (let i = 0; i < 2; i++) {
      const download = page.waitForEvent("download");
      await page.locator("[data-export='bib']").click();
      const file = await download;
      expect(file.suggestedFilename()).toBe("references.bib");
      const fs = await import("node:fs/promises");
      expect(await fs.readFile((await file.path())!, "utf8")).toContain("Imported study of revision");
    }

    // Delete the Coxhead citation from its hover card: its chip and its record go.
    if (await page.locator(".kl-panel-backdrop").isVisible()) await page.locator(".kl-panel-backdrop").click({ position: { x: 5, y: 5 } });
    await page.locator("[data-citations-panel]").waitFor({ state: "hidden" });
    await chips(page).nth(3).hover();
    await page.locator("[data-citation-hover-card] [data-hover-delete]").click();
    await expect.poll(() => chipTexts(page), { timeout: 10_000 }).not.toContain("(Coxhead, 2016)");
  });
});

describe("reference managers", () => {
  it("connects Zotero without keeping the key, and completes a Mendeley return once", async () => {
    const { page } = await openDemo();
    await page.goto(`${e2e.baseUrl}/settings?tab=integrations`);
    const section = page.locator("[data-integrations]");
    await section.waitFor();
    await section.locator("[data-connect='zotero']").click();
    const key = "abcdefghijklmnopqrstuvwx";
    await section.locator("[data-zotero-key]").fill(key);
    expect(await section.locator("[data-zotero-key]").getAttribute("type")).toBe("password");
    await section.locator("[data-zotero-submit]").click();
    await section.locator("[data-provider='zotero'] [data-status='active']").waitFor();
    const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }) + document.cookie);
    expect(stored).not.toContain(key);
    if (shots) await page.screenshot({ path: path.join(shots, "citations-zotero.png") });

    // Mendeley: the consent page returns to the settings with a state, which completes once.
    await section.locator("[data-connect='mendeley']").click();
    await page.waitForURL(/__mendeley\/consent/);
    const returnUrl = await page.locator("#allow").getAttribute("href");
    await page.locator("#allow").click();
    await page.locator("[data-integrations] [data-provider='mendeley'] [data-status='active']").waitFor({ timeout: 15_000 });
    // The same return again (a reload, the back button) completes nothing more.
    await page.goto(returnUrl!);
    await page.locator("[data-integrations]").waitFor();
    const log = (await (await control(e2e, "/__control/reference-managers")).json()) as { completions: Array<{ ok: boolean }> };
    expect(log.completions.filter((c) => c.ok)).toHaveLength(1);
    expect(log.completions).toHaveLength(1);
  });
});
