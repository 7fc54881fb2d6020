// The grammar checker as a writer meets it: underlines after a pause, a click and Enter
// to fix, "Fix all" as a reviewable batch, ignored phrases, explanations by plan, and
// the free-fix gate with the one-day pass offer.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, requestLog, seedUserSession, startE2E, storedDocument, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

async function openDocument(content: string, profile: Record<string, unknown> = {}) {
  // A writer who has told us their languages: the first-run questions stay away.
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "ru", targetLanguage: "en", occupation: "student", ...profile });
  const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Essay", content }] })).json()) as {
    documents: Array<{ id: string }>;
  };
  const id = seeded.documents[0]!.id;
  const page = await (await e2e.newContext()).newPage();
  await page.setViewportSize({ width: 1600, height: 900 });
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents/${id}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor();
  return { id, page, email };
}

interface Scans {
  scans: Array<{ text: string }>;
  fixApplied: Array<{ rules: string[] }>;
}
const grammarLog = async (): Promise<Scans> => (await (await control(e2e, "/__control/grammar")).json()) as Scans;
const underlines = (page: Page) => page.locator(".kestro-prose [data-kestro-grammar-id]");
const panel = (page: Page) => page.locator("[data-grammar-panel]");
const popover = (page: Page) => page.locator("[data-grammar-popover]");

async function typeAtEnd(page: Page, text: string) {
  await page.locator(".kestro-prose").click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type(text, { delay: 15 });
}

const paragraphs = (n: number) => Array.from({ length: n }, (_, i) => `<p>Paragraph ${i + 1} reads well enough.</p>`).join("");

describe("checking while writing", () => {
  it("underlines a new writer's errors 1.2 s after a pause, scanning only the changed paragraphs", async () => {
    const { page } = await openDocument(paragraphs(10));
    await expect.poll(async () => (await grammarLog()).scans.length, { timeout: 15_000 }).toBe(1);

    // Edit paragraph 5 of 10: the next scan holds paragraphs 4 to 6.
    await page.locator(".kestro-prose p").nth(4).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" He go to to teh market.", { delay: 15 });
    const typedAt = Date.now();
    await expect.poll(async () => (await grammarLog()).scans.length, { timeout: 15_000 }).toBe(2);
    const waited = Date.now() - typedAt;
    expect(waited).toBeGreaterThanOrEqual(1100);
    const sent = (await grammarLog()).scans[1]!.text;
    expect(sent).toBe("Paragraph 4 reads well enough.\n\nParagraph 5 reads well enough. He go to to teh market.\n\nParagraph 6 reads well enough.");
    await expect.poll(() => underlines(page).allTextContents()).toEqual(["go", "to to", "teh"]);
    // Other paragraphs kept their results and nothing else was scanned.
    await page.waitForTimeout(1500);
    expect((await grammarLog()).scans).toHaveLength(2);
    if (shots) await page.screenshot({ path: path.join(shots, "grammar-highlights.png") });
  });

  it("a click opens the issue, Enter applies it and saves at once as a grammar fix", async () => {
    const { id, page } = await openDocument("<p>Our team meets every week. He go to the lab on Monday.</p>");
    await expect.poll(() => underlines(page).allTextContents(), { timeout: 15_000 }).toEqual(["go"]);
    await control(e2e, "/__control/log", undefined, "DELETE");
    await underlines(page).first().click();
    await popover(page).waitFor();
    await expect(popover(page).getByRole("button", { name: "goes" }).isVisible()).resolves.toBe(true);
    await panel(page).waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "grammar-popover.png") });
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".kestro-prose").innerText()).toContain("He goes to the lab");
    await expect.poll(async () => (await storedDocument(e2e, id)).document.content, { timeout: 3000 }).toContain("He goes to the lab");
    const saves = (await requestLog(e2e)).filter((e) => e.method === "PATCH" && e.path === `/v1/documents/${id}`);
    expect(saves.length).toBeGreaterThanOrEqual(1);
    await expect(popover(page).count()).resolves.toBe(0);
    // No conflict copy appeared for the fix.
    const { versions } = await storedDocument(e2e, id);
    expect(versions.filter((v) => v.trigger === "conflict")).toEqual([]);
  });

  it("a fix during an in-flight autosave leaves no conflict copy", async () => {
    const { id, page } = await openDocument("<p>He go to the lab.</p>");
    await expect.poll(() => underlines(page).allTextContents(), { timeout: 15_000 }).toEqual(["go"]);
    await control(e2e, "/__control/fail", { path: "/v1/documents/:id", method: "PATCH", count: 1, kind: "delay", delayMs: 4000 });
    await typeAtEnd(page, " More.");
    // The autosave is on its way (held for 4 s) when the fix is saved, once the new text is checked.
    await expect.poll(async () => (await grammarLog()).scans.length, { timeout: 15_000 }).toBe(2);
    await expect.poll(() => underlines(page).count()).toBe(1);
    await page.keyboard.press("Control+Home");
    await page.keyboard.press("Control+.");
    await expect.poll(() => page.locator(".kestro-prose").innerText()).toContain("He goes to the lab. More.");
    await expect.poll(async () => (await storedDocument(e2e, id)).document.content, { timeout: 15_000 }).toContain("He goes to the lab. More.");
    await page.waitForTimeout(3000);
    const { versions } = await storedDocument(e2e, id);
    expect(versions.filter((v) => /conflict/i.test(String(v.trigger)))).toEqual([]);
  });
});

describe("readability", () => {
  it("shows the grade in the status line and the inspector's Readability tab with the score", async () => {
    const { page } = await openDocument(
      "<p>Researchers collected data from twelve schools.</p><p>The results were analysed carefully. He go to teh lab every day.</p>",
    );
    await expect.poll(() => underlines(page).count(), { timeout: 15_000 }).toBe(2);
    await expect.poll(() => page.locator(".kc-status__item", { hasText: "Grade" }).textContent()).toMatch(/^Grade \d/);
    await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Score" }).click();
    const tab = page.locator("[data-readability-tab]");
    await tab.waitFor();
    await expect.poll(() => tab.locator("[data-readability-grade]").textContent()).toMatch(/^Grade \d/);
    await expect(tab.innerText()).resolves.toContain("2 grammar issues found.");
    await expect(tab.innerText()).resolves.toContain("“were analysed”");
    await expect.poll(() => page.locator("[data-overall-score]").getAttribute("data-overall-score")).not.toBe("");
    if (shots) await page.screenshot({ path: path.join(shots, "grammar-readability-tab.png") });
  });
});

describe("fix all, citations and ignored phrases", () => {
  it("proposes non-overlapping fixes as one batch and keeps the other listed", async () => {
    const { page } = await openDocument("<p>We ate a a apple.</p>");
    await expect.poll(() => page.locator("[data-kestro-grammar-id]").count(), { timeout: 15_000 }).toBeGreaterThan(0);
    await page.locator(".kestro-prose [data-kestro-grammar-id]").first().click();
    await panel(page).waitFor();
    await page.keyboard.press("Escape");
    await panel(page).getByRole("button", { name: "Fix all" }).click();
    await expect.poll(() => page.locator(".kestro-prose .cw-added").allTextContents()).toEqual(["an"]);
    await expect(panel(page).locator("[data-grammar-card]").count()).resolves.toBe(1);
    await expect(panel(page).locator("[data-grammar-card]").first().getAttribute("data-grammar-card")).resolves.toContain("ENGLISH_WORD_REPEAT_RULE");
    if (shots) await page.screenshot({ path: path.join(shots, "grammar-panel-fix-all.png") });
  });

  it("a fix that would change a citation shows the notice and changes nothing", async () => {
    const { page } = await openDocument('<p>As shown <span data-kestro-citation="c1" data-cite-format="APA7">(Teh, 2020)</span> before.</p>');
    await expect.poll(() => popoverOrPanelReady(page), { timeout: 15_000 }).toBe(true);
    const before = await page.locator(".kestro-prose").innerHTML();
    await page.locator(".kestro-prose").click();
    await page.keyboard.press("Control+End");
    await page.keyboard.press("Home");
    await page.keyboard.press("Control+.");
    await page.getByText("Cannot apply this fix automatically").first().waitFor();
    expect(await page.locator(".kestro-prose").innerHTML()).toBe(before);
  });

  it("'Always ignore', then 'Restore checking' and 'Check grammar' bring the issue back", async () => {
    const { page } = await openDocument("<p>Please recieve the letter.</p>");
    await expect.poll(() => underlines(page).allTextContents(), { timeout: 15_000 }).toEqual(["recieve"]);
    await underlines(page).first().click();
    await popover(page).getByRole("button", { name: "Always ignore" }).click();
    await expect.poll(() => underlines(page).count()).toBe(0);
    await panel(page).getByRole("button", { name: "Ignored phrases" }).click();
    await panel(page).getByRole("button", { name: "Restore checking" }).click();
    await panel(page).getByRole("button", { name: "Check grammar" }).click();
    await expect.poll(() => underlines(page).allTextContents(), { timeout: 15_000 }).toEqual(["recieve"]);
  });
});

async function popoverOrPanelReady(page: Page): Promise<boolean> {
  // The citation's misspelling is found, but it is never underlined (it is not text).
  return (await grammarLog()).scans.length > 0 && (await page.locator(".kestro-prose [data-kestro-grammar-id]").count()) === 0;
}

describe("explanations by plan", () => {
  it("free: no Explain, and the upsell", async () => {
    const { page } = await openDocument("<p>He go home.</p>");
    await expect.poll(() => underlines(page).count(), { timeout: 15_000 }).toBe(1);
    await underlines(page).first().click();
    await popover(page).waitFor();
    await expect(popover(page).getByRole("button", { name: "Explain" }).count()).resolves.toBe(0);
    await expect(panel(page).locator("[data-grammar-upsell]").innerText()).resolves.toContain("Free checks use Fluent AI.");
  });

  it("spark: Explain renders Markdown, typing discards it", async () => {
    const { page } = await openDocument("<p>He go home.</p>", { plan: "spark" });
    await expect.poll(() => underlines(page).count(), { timeout: 15_000 }).toBe(1);
    await underlines(page).first().click();
    await popover(page).getByRole("button", { name: "Explain" }).click();
    const explanation = popover(page).locator("[data-grammar-explanation]");
    await explanation.waitFor();
    await expect(explanation.locator("strong").first().textContent()).resolves.toBe("Subject–verb agreement.");
    await expect(explanation.locator("blockquote").count()).resolves.toBe(1);
    await expect(panel(page).locator("[data-grammar-upsell]").innerText()).resolves.toContain("Rurov checks use Smart AI.");
    await page.keyboard.press("Escape");
    await typeAtEnd(page, " Now");
    await expect.poll(() => page.locator("[data-grammar-explanation]").count()).toBe(0);
  });
});

describe("the free-fix gate", () => {
  const errors = "He go there. She try again. It have value. He want more.";
  const filler = (words: number) => Array.from({ length: words }, (_, i) => `note${i}`).join(" ");

  async function gatedDocument(totalWords: number) {
    await control(e2e, "/__control/flags", { runtime: { checkoutEnabled: true } });
    const errorWords = errors.split(/\s+/).length;
    return openDocument(`<p>${errors}</p><p>${filler(totalWords - errorWords)}.</p>`);
  }

  async function fixNearest(page: Page) {
    await page.locator(".kestro-prose p").first().click();
    await page.keyboard.press("Home");
    await page.keyboard.press("Control+.");
  }

  it("at 150 words the fourth fix opens the offer and changes nothing", async () => {
    const { page } = await gatedDocument(150);
    for (const fixed of ["He goes", "She tries", "It has"]) {
      await expect.poll(() => underlines(page).count(), { timeout: 15_000 }).toBeGreaterThan(0);
      await fixNearest(page);
      await expect.poll(() => page.locator(".kestro-prose").innerText()).toContain(fixed);
    }
    await expect.poll(() => underlines(page).count(), { timeout: 15_000 }).toBe(1);
    const before = await page.locator(".kestro-prose").innerText();
    await fixNearest(page);
    const card = page.locator("[data-document-check-card]");
    await card.waitFor();
    await expect(card.innerText()).resolves.toContain("You have used your 3 free fixes.");
    expect(await page.locator(".kestro-prose").innerText()).toBe(before);
    if (shots) await page.screenshot({ path: path.join(shots, "grammar-gate-card.png") });
    // The offer's button opens the one-day pass's checkout over the document.
    const documentUrl = page.url();
    await card.getByRole("button", { name: /\$/ }).click();
    const dialog = page.locator(".kc-modal");
    await dialog.waitFor({ timeout: 15_000 });
    await dialog.frameLocator("iframe").locator("#card").waitFor({ timeout: 15_000 });
    const started = await requestLog(e2e);
    expect(started.filter((e) => e.method === "POST" && e.path.includes("checkout")).map((e) => `${e.path} ${JSON.stringify(e.body)}`)).toEqual([
      expect.stringMatching(/^\/v1\/billing\/deadline-pass\/checkout .*pass_1d/),
    ]);
    expect(page.url()).toBe(documentUrl);
    if (shots) await page.screenshot({ path: path.join(shots, "grammar-gate-checkout.png") });
  });

  it("149 words are never gated", async () => {
    const { page } = await gatedDocument(149);
    for (const fixed of ["He goes", "She tries", "It has", "He wants"]) {
      await expect.poll(() => underlines(page).count(), { timeout: 15_000 }).toBeGreaterThan(0);
      await fixNearest(page);
      await expect.poll(() => page.locator(".kestro-prose").innerText()).toContain(fixed);
    }
    await expect(page.locator("[data-document-check-card]").count()).resolves.toBe(0);
  });
});
