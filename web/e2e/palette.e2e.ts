// The command palette in Chromium against the stand-in: a writer opens it with Ctrl+K
// (also on a Russian layout), finds a document by its title, runs a command, and
// leaves it every way there is; the document opened next always gets the caret.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, POLL, seedUserSession, startE2E, visible, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

const palette = (page: Page) => page.getByRole("dialog", { name: "Command palette" });
const prose = (page: Page) => page.locator(".kestro-prose");
const caretInDocument = (page: Page) => page.evaluate(() => document.activeElement?.classList.contains("kestro-prose") ?? false);

async function writerWithDocuments(viewport = { width: 1400, height: 900 }) {
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "ru" });
  const seeded = (await (
    await control(e2e, "/__control/documents/seed", {
      email,
      documents: [
        { title: "Essay on rivers", content: "<p>Rivers carry <b>sediment</b> to the sea.</p>" },
        { title: "Lab notes", content: "<p>Second document.</p>" },
      ],
    })
  ).json()) as { documents: Array<{ id: string; title: string }> };
  const context = await e2e.browser.newContext({ viewport });
  const page = await context.newPage();
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents`);
  await page.getByRole("link", { name: "Lab notes" }).waitFor();
  const ids = Object.fromEntries(seeded.documents.map((d) => [d.title, d.id]));
  return { page, ids, context };
}

/** Opens a document from the list and waits until the editor holds the caret. */
async function openAndExpectCaret(page: Page, title: string) {
  await page.goto(`${page.url().split("/documents")[0]}/documents`);
  await page.getByRole("link", { name: title }).click();
  await prose(page).waitFor();
  await expect.poll(() => caretInDocument(page), POLL).toBe(true);
}

describe("the command palette", () => {
  it("opens with Ctrl+K, finds a document by its title, opens it with the caret in it", async () => {
    const { page, ids } = await writerWithDocuments();
    await page.keyboard.press("Control+k");
    await palette(page).waitFor();
    await page.keyboard.type("rivers");
    const hit = palette(page).locator(`[data-value="document:${ids["Essay on rivers"]}"]`);
    await hit.waitFor();
    // The excerpt is text with the query marked here; the stored bold never renders.
    await expect(hit.locator("mark").first().innerText()).resolves.toBe("Rivers");
    await expect(hit.locator("b").count()).resolves.toBe(0);
    await expect(palette(page).getByText("Documents · 1")).toBeTruthy();
    if (shots) await page.screenshot({ path: path.join(shots, "palette-documents.png") });
    await page.keyboard.press("Enter");
    await page.waitForURL((url) => url.pathname === `/documents/${ids["Essay on rivers"]}`);
    await expect(visible(palette(page), 1000)).resolves.toBe(false);
    await expect.poll(() => caretInDocument(page), POLL).toBe(true);
  });

  it("lists library sources whose title holds the query and opens the reader of one", async () => {
    const { page } = await writerWithDocuments();
    await page.keyboard.press("Control+k");
    await palette(page).waitFor();
    await page.keyboard.type("corpus");
    const group = palette(page).locator('[cmdk-group]:has([cmdk-group-heading]:text("Library"))');
    const hit = group.locator('[data-value="source:src-corpus"]');
    await hit.waitFor();
    await expect(hit.innerText()).resolves.toContain("Corpus approaches to academic vocabulary");
    // No document holds the word: the library hit is not hidden behind "Not found".
    await expect(palette(page).getByText('Not found for query "corpus"').count()).resolves.toBe(0);
    if (shots) await page.screenshot({ path: path.join(shots, "palette-library.png") });
    await page.keyboard.press("Enter");
    await page.waitForURL((url) => url.pathname === "/library/source/src-corpus", POLL);
    await expect(visible(palette(page), 1000)).resolves.toBe(false);
  });

  it("opens on a Russian layout (Ctrl with the key that types л)", async () => {
    const { page } = await writerWithDocuments();
    await page.evaluate(() =>
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "л", code: "KeyK", ctrlKey: true, bubbles: true, cancelable: true })),
    );
    await palette(page).waitFor();
  });

  it("ranks >gr, switches to documents on gr, runs a command and lists it as recent", async () => {
    const { page } = await writerWithDocuments();
    await page.keyboard.press("Control+k");
    await palette(page).waitFor();
    await page.keyboard.type(">gr");
    const first = palette(page).locator("[cmdk-item]").first();
    await expect(first.getAttribute("data-command")).resolves.toBe("check_grammar");
    // Outside a document the editor's commands are listed, disabled, with the reason.
    await expect(first.getAttribute("data-disabled")).resolves.toBe("true");
    await expect(first.innerText()).resolves.toContain("Open a document");
    await page.keyboard.press("Control+a");
    await page.keyboard.type("gr");
    await palette(page).getByPlaceholder("Search documents...").waitFor();
    await page.keyboard.press("Control+a");
    await page.keyboard.type(">new doc");
    if (shots) await page.screenshot({ path: path.join(shots, "palette-commands.png") });
    await page.keyboard.press("Enter");
    await page.waitForURL((url) => /^\/documents\/(?!new$)[^/]+$/.test(url.pathname), POLL);
    await expect.poll(() => caretInDocument(page), POLL).toBe(true);
    await page.keyboard.press("Control+k");
    await palette(page).locator('[cmdk-group-heading]:text("Recent")').waitFor();
    await expect(palette(page).locator("[cmdk-item]").first().getAttribute("data-command")).resolves.toBe("new_document");
    // The export dialog is not built: its command says so instead of doing nothing.
    const exportRow = palette(page).locator('[data-command="export_document"]');
    await expect(exportRow.getAttribute("data-disabled")).resolves.toBe("true");
    await expect(exportRow.innerText()).resolves.toContain("The export dialog is not built yet");
  });

  it("gives the caret back to the text after Escape", async () => {
    const { page } = await writerWithDocuments();
    await openAndExpectCaret(page, "Lab notes");
    await page.keyboard.press("End");
    await page.keyboard.press("Control+k");
    await palette(page).waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => caretInDocument(page), POLL).toBe(true);
    await page.keyboard.type(" More.");
    await expect(prose(page).innerText()).resolves.toContain("Second document. More.");
  });

  it("leaves no open flag behind, whichever way it closes", async () => {
    const { page } = await writerWithDocuments();
    const ways: Array<[string, () => Promise<void>]> = [
      ["Escape", () => page.keyboard.press("Escape")],
      ["a click outside", () => page.mouse.click(8, 880)],
      ["the Commands button, then Escape", () => page.keyboard.press("Escape")],
      ["? then b", async () => {}],
    ];
    for (const [way, leave] of ways) {
      if (way.startsWith("the Commands button")) await page.getByRole("button", { name: "Commands" }).first().click();
      else if (way === "? then b") {
        await page.locator("body").click({ position: { x: 5, y: 5 } });
        await page.keyboard.press("Shift+Slash");
        await page.keyboard.press("b");
        const panel = page.getByRole("dialog", { name: "Report a bug" });
        await panel.waitFor();
        await page.keyboard.press("Escape");
        await expect(visible(panel, 1000)).resolves.toBe(false);
        await openAndExpectCaret(page, "Lab notes");
        continue;
      } else await page.keyboard.press("Control+k");
      await palette(page).waitFor();
      await leave();
      await expect(visible(palette(page), 1000), way).resolves.toBe(false);
      await openAndExpectCaret(page, "Lab notes");
    }
  });
});
