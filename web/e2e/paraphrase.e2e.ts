// Paraphrase and synonyms as a writer meets them: select a sentence, Ctrl+Shift+P, pick
// a mode and a variant; a locked mode on the free plan; swap one word through the
// Ctrl+Shift+Y popover; a one-word selection turns the panel to synonyms.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, requestLog, seedUserSession, selectProseText, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

async function openDocument(content: string, profile: Record<string, unknown> = {}) {
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es", targetLanguage: "en", occupation: "student", ...profile });
  const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Essay", content }] })).json()) as {
    documents: Array<{ id: string }>;
  };
  const page = await (await e2e.newContext()).newPage();
  await page.setViewportSize({ width: 1700, height: 900 });
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents/${seeded.documents[0]!.id}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor();
  return page;
}

const calls = async (route: string) =>
  (await requestLog(e2e)).filter((e) => e.method === "POST" && e.path === route).map((e) => e.body as Record<string, unknown>);
const panel = (page: Page) => page.locator("[data-paraphrase-panel]");

describe("paraphrase panel", () => {
  it("rewrites a selection with Ctrl+Shift+P, again in the formal mode, and proposes the chosen variant in place", async () => {
    const page = await openDocument("<p>Intro line. We can't get a big sample.</p>", { plan: "pro" });
    await page.locator(".kestro-prose").click();
    await selectProseText(page, "We can't get a big sample.");
    await page.keyboard.press("Control+Shift+P");
    await panel(page).locator('[data-paraphrase-variant="We can\'t get a large sample."]').waitFor();
    expect(await calls("/v1/paraphrase")).toEqual([{ text: "We can't get a big sample.", mode: "standard", variants_count: 3 }]);

    await panel(page).locator('[data-mode="formal"]').click();
    await panel(page).getByRole("button", { name: "Rewrite" }).click();
    const formal = panel(page).locator('[data-paraphrase-variant="We cannot obtain a substantial sample."]');
    await formal.waitFor();
    await expect(panel(page).locator("[data-paraphrase-variant]").count()).resolves.toBe(3);
    if (shots) await page.screenshot({ path: path.join(shots, "paraphrase-panel.png") });
    await formal.getByRole("button", { name: "Use" }).click();
    await expect.poll(() => page.locator(".kestro-prose .cw-added").allTextContents()).toEqual(["We cannot obtain a substantial sample."]);
  });

  it("says the text changed when the passage was edited after the run, and proposes nothing", async () => {
    const page = await openDocument("<p>We can't get a big sample.</p>", { plan: "pro" });
    await page.locator(".kestro-prose").click();
    await selectProseText(page, "We can't get a big sample.");
    await page.keyboard.press("Control+Shift+P");
    const variant = panel(page).locator("[data-paraphrase-variant]").first();
    await variant.waitFor();
    await page.locator(".kestro-prose p").first().click({ position: { x: 4, y: 4 } });
    await page.keyboard.press("End");
    await page.keyboard.press("Backspace");
    await page.keyboard.type("!");
    await variant.getByRole("button", { name: "Use" }).click();
    await page.getByText("Text changed since this result").waitFor();
    await expect(page.locator(".kestro-prose .cw-added").count()).resolves.toBe(0);
  });

  it("rewrites a passage typed into the panel's own field, which is named apart from the panel", async () => {
    const page = await openDocument("<p>Intro line.</p>", { plan: "pro" });
    await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Paraphrase" }).click();
    const field = page.getByRole("textbox", { name: "Text to paraphrase" });
    await field.fill("We can't get a big sample.");
    // The panel is the only thing called "Paraphrase" besides its tab.
    expect(await page.getByRole("region", { name: "Paraphrase", exact: true }).count()).toBe(1);
    expect(await page.getByRole("textbox", { name: "Paraphrase", exact: true }).count()).toBe(0);
    await field.press("Enter");
    await panel(page).locator('[data-paraphrase-variant="We can\'t get a large sample."]').waitFor();
    expect(await calls("/v1/paraphrase")).toEqual([{ text: "We can't get a big sample.", mode: "standard", variants_count: 3 }]);
  });

  it("on the free plan shows Academic locked: choosing it opens the upgrade modal and sends nothing", async () => {
    const page = await openDocument("<p>The results show an important effect.</p>", { plan: "free" });
    await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Paraphrase" }).click();
    const academic = panel(page).locator('[data-mode="academic"]');
    await expect(academic.getAttribute("data-locked")).resolves.toBe("");
    await academic.click();
    await page.getByRole("dialog").waitFor();
    await page.waitForTimeout(300);
    expect(await calls("/v1/paraphrase")).toEqual([]);
    await expect(academic.getAttribute("aria-checked")).resolves.toBe("false");
  });
});

describe("synonyms", () => {
  it("swaps a word through the Ctrl+Shift+Y popover as a proposed edit", async () => {
    const page = await openDocument("<p>This is an important result. Next one.</p>");
    await page.locator(".kestro-prose").click();
    await selectProseText(page, "mport");
    await page.keyboard.press("Control+Shift+Y");
    const popover = page.locator("[data-synonym-popover]");
    await popover.locator('[data-synonym="significant"]').waitFor();
    expect(await calls("/v1/synonyms")).toEqual([{ word: "important", context: "This is an important result.", nativeLang: "es" }]);
    await expect(page.locator(".kestro-prose .kestro-hl-synonym").innerText()).resolves.toBe("important");
    if (shots) await page.screenshot({ path: path.join(shots, "synonym-popover.png") });
    await popover.locator('[data-synonym="significant"]').getByRole("button", { name: "Use" }).click();
    await expect(popover.count()).resolves.toBe(0);
    await expect.poll(() => page.locator(".kestro-prose .cw-added").allTextContents()).toEqual(["significant"]);
  });

  it("turns the open panel to synonyms for a one-word selection, and back for a sentence", async () => {
    const page = await openDocument("<p>This is an important result.</p>", { plan: "pro" });
    await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Paraphrase" }).click();
    await page.locator(".kestro-prose p").first().click({ position: { x: 4, y: 4 } });
    await selectProseText(page, "important");
    const synonymsTab = panel(page).getByRole("tab", { name: "Synonyms" });
    await expect.poll(() => synonymsTab.getAttribute("aria-selected")).toBe("true");
    await panel(page).locator('[data-synonym="significant"]').waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "synonyms-tab.png") });
    await panel(page).locator('[data-synonym="significant"]').getByRole("button", { name: "Save to glossary" }).click();
    await page.getByText("Saved to your glossary").waitFor();
    expect(await calls("/v1/translate/glossary")).toEqual([
      { sourceText: "important", sourceLang: "en", preferredTranslation: "significant", targetLang: "en", context: "notable in effect or meaning" },
    ]);
    await selectProseText(page, "This is an important result.");
    await expect.poll(() => panel(page).getByRole("tab", { name: "Paraphrase" }).getAttribute("aria-selected")).toBe("true");
  });
});
