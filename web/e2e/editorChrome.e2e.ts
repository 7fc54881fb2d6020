// The chrome around the editor as a new writer tries it: formatting, a link, the
// outline, find, the right-click menu, the inspector's brief, at a wide and a narrow width.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, openSeededDocument, POLL, seedUserSession, startE2E, storedDocument, type E2E, selectProseText } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

const ESSAY =
  "<h1>Rivers</h1><h2>Introduction</h2>" +
  Array.from({ length: 14 }, (_, i) => `<p>Rivers carry sediment across the plain in stage ${i + 1}.</p>`).join("") +
  "<h2>Method</h2><p>We measured the delta twice.</p>";

function openEssay(width = 1280, content = ESSAY) {
  return openSeededDocument(e2e, content, "Rivers", { width, profile: { nativeLanguage: "es" } });
}

const prose = (page: Page) => page.locator(".kestro-prose");

const selectText = selectProseText;

describe("editor chrome", () => {
  it("formats, links safely, jumps by the outline and finds in the document's own text", async () => {
    const { page, id } = await openEssay();
    const stored = async () => (await storedDocument(e2e, id)).document.content;

    await selectText(page, "twice");
    await page.getByRole("button", { name: "Bold", exact: true }).click();
    await expect.poll(stored, POLL).toContain("<strong>twice</strong>");

    // The link form refuses a script address with a hint, and adds https:// to a bare host.
    await selectText(page, "delta");
    await page.getByRole("button", { name: "Insert", exact: true }).click();
    await page.getByRole("menuitem", { name: "Link" }).click();
    const url = page.getByLabel("URL");
    await url.fill("javascript:alert(1)");
    await url.press("Enter");
    await page.getByRole("alert").filter({ hasText: "http or https" }).waitFor(POLL);
    await url.fill("example.com/rivers");
    await page.getByRole("button", { name: "Apply" }).click();
    await expect.poll(stored, POLL).toContain('href="https://example.com/rivers"');
    expect(await stored()).not.toContain("javascript:");

    // The outline lists the headings and puts the caret at the chosen one.
    await page.getByRole("button", { name: "Outline" }).click();
    await page.getByRole("button", { name: "Method" }).click();
    await page.keyboard.type("New ");
    await expect.poll(async () => (await prose(page).innerText()).includes("New Method"), POLL).toBe(true);

    // Ctrl+F opens find with the selection; the panel's own words are never matched.
    await selectText(page, "sediment");
    await page.keyboard.press("Control+f");
    if (shots) await page.screenshot({ path: path.join(shots, "chrome-find-open.png") });
    const find = page.getByRole("textbox", { name: "Find in text" });
    await expect.poll(() => find.inputValue(), POLL).toBe("sediment");
    await find.press("Enter");
    await find.press("Enter");
    // The match in view is marked while the field keeps the focus: the third "sediment".
    const marked = () =>
      page.evaluate(() => {
        const mark = (CSS as unknown as { highlights: Map<string, Iterable<Range>> }).highlights.get("kestro-find");
        const range = mark ? [...mark][0] : undefined;
        return range ? `${range.toString()} @ ${range.startContainer.parentElement?.closest("p")?.textContent}` : "";
      });
    await expect.poll(marked, POLL).toBe("sediment @ Rivers carry sediment across the plain in stage 3.");
    await find.fill("Highlight layers");
    await find.press("Enter");
    await page.getByText("No matches").waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "chrome-find-1280.png") });
    await find.press("Escape");
    await expect.poll(() => find.count(), POLL).toBe(0);

    // Ctrl+S saves nothing by hand and opens no dialog: the key is the page's.
    const prevented = await page.evaluate(() => {
      const event = new KeyboardEvent("keydown", { key: "s", code: "KeyS", ctrlKey: true, bubbles: true, cancelable: true });
      document.querySelector(".kestro-prose")!.dispatchEvent(event);
      return event.defaultPrevented;
    });
    expect(prevented).toBe(true);

    // The translator's keys open its panel, never the editor's own binding of them (centring).
    await prose(page).getByText("We measured").click();
    await page.keyboard.press("Control+Shift+E");
    await page.locator(".kl-right-panel, .kl-overlay-panel").getByText("Translate").first().waitFor(POLL);
    await page.waitForTimeout(2500);
    expect(await stored()).not.toContain("text-align");
  });

  it("opens a tool from the right-click menu, and saves the brief when the field loses focus", async () => {
    const { page, id } = await openEssay();
    await selectText(page, "sediment");
    await prose(page).getByText("Rivers carry sediment across the plain in stage 3.").click({ button: "right" });
    const menu = page.getByRole("menu", { name: "Selection actions" });
    await menu.waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "chrome-selection-menu.png") });
    // The vocabulary is off here, so Learn is not offered.
    await menu.getByRole("menuitem", { name: "Translate" }).waitFor(POLL);
    await expect(menu.getByRole("menuitem", { name: "Learn" }).count()).resolves.toBe(0);
    await menu.getByRole("menuitem", { name: "Translate" }).click();
    await page.locator(".kl-right-panel, .kl-overlay-panel").first().waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "chrome-after-translate.png") });

    // The inspector's Info tab keeps the brief.
    await page.locator('[data-tour="inspector-btn"]').click();
    await page.getByRole("tab", { name: "Info" }).click();
    const brief = page.getByRole("textbox", { name: "Brief" });
    await brief.fill("  A 2,000-word essay for Geography 101.  ");
    await page.getByRole("radio", { name: "Serif" }).click();
    await expect.poll(async () => ((await storedDocument(e2e, id)).document as { brief?: string }).brief, POLL).toBe("A 2,000-word essay for Geography 101.");
    await expect.poll(() => page.locator(".kestro-editor-surface--serif").count(), POLL).toBe(1);
    if (shots) await page.screenshot({ path: path.join(shots, "chrome-inspector-1280.png") });
  });

  it("puts the caret at the end of the text after a press on the empty page below it", async () => {
    const { page, id } = await openEssay(1280, "<p>First line.</p><p>Last line.</p>");
    // The document shows once its tools have loaded (until then it sits behind the loader).
    await page.locator(".kestro-prose").waitFor({ state: "visible", ...POLL });
    await page.locator(".kestro-prose").evaluate((el) => (el as HTMLElement).blur());
    const box = (await page.locator("[data-scroll-container]").boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height - 40);
    await page.keyboard.type(" More.");
    await expect.poll(async () => (await storedDocument(e2e, id)).document.content, POLL).toContain("<p>Last line. More.</p>");
  });

  it("keeps the words count and the toolbar usable at a narrow width", async () => {
    const { page } = await openEssay(600);
    await page.getByText("Words", { exact: true }).waitFor(POLL);
    await expect.poll(() => page.getByText("Characters", { exact: true }).isVisible(), POLL).toBe(false);
    if (shots) await page.screenshot({ path: path.join(shots, "chrome-narrow.png") });
  });
});
