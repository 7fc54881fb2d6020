// The document's header as a writer meets it: the status popover following saves and
// a lost connection, the document menu's link, print and trash, and the start panel
// of an empty document.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { control, installSession, POLL, seedUserSession, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

async function openDocument(content: string, title = "Essay"): Promise<{ page: Page; context: BrowserContext; id: string }> {
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es" });
  const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title, content }] })).json()) as {
    documents: Array<{ id: string }>;
  };
  const id = seeded.documents[0]!.id;
  const context = await e2e.newContext();
  const page = await context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents/${id}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor(POLL);
  return { page, context, id };
}

const menuItem = async (page: Page, name: string) => {
  await page.getByRole("button", { name: "Document options" }).click();
  await page.getByRole("menuitem", { name }).click();
};

describe("document header", () => {
  it("the status popover follows saves and says when changes wait for the connection", async () => {
    const { page, context } = await openDocument("<h1>Essay</h1><p>First words.</p>");
    const status = page.getByRole("button", { name: /Authorship recording/ });
    await page.locator(".kestro-prose p").click();
    await page.keyboard.type(" More.");
    await expect.poll(() => status.getAttribute("data-save-state"), POLL).toBe("saved");
    await status.click();
    const popover = page.getByRole("dialog", { name: "Document status" });
    await popover.getByText("All changes saved").waitFor(POLL);
    await popover.getByText("just now").waitFor(POLL);
    await page.keyboard.press("Escape");

    await context.setOffline(true);
    await page.locator(".kestro-prose p").click();
    await page.keyboard.type(" Offline words.");
    await status.click();
    await popover.getByText("Offline — changes not saved yet").waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "header-status-offline.png") });
    await page.keyboard.press("Escape");
    await context.setOffline(false);
    await expect.poll(() => status.getAttribute("data-save-state"), POLL).toBe("saved");
  });

  it("copies the document's web address, prints through a frame without scripts, and refuses to print nothing", async () => {
    const { page, context, id } = await openDocument("<h1>Essay</h1><p>Printable text.</p>");
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: e2e.baseUrl });
    await menuItem(page, "Copy link");
    await page.getByText("Document link copied").waitFor(POLL);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(`${e2e.baseUrl}/documents/${id}`);

    await menuItem(page, "Print");
    const frame = page.locator("iframe[data-kestro-print-frame]");
    await expect.poll(() => frame.count(), POLL).toBe(1);
    expect(await frame.getAttribute("sandbox")).toBe("allow-same-origin allow-modals");
    expect(await frame.getAttribute("srcdoc")).toContain("Printable text.");

    // An empty document prints nothing and says so.
    await page.goto(`${e2e.baseUrl}/documents/new`);
    await page.locator(".kestro-prose[contenteditable=true]").waitFor(POLL);
    const framesBefore = await page.locator("iframe[data-kestro-print-frame]").count();
    await menuItem(page, "Print");
    await page.getByText("Nothing to print yet").waitFor(POLL);
    expect(await page.locator("iframe[data-kestro-print-frame]").count()).toBe(framesBefore);
  });

  it("Move to Trash asks, then ends on the documents with the tab closed", async () => {
    const { page } = await openDocument("<h1>Old draft</h1><p>To throw away.</p>", "Old draft");
    await page.getByRole("tab", { name: "Old draft" }).waitFor(POLL);
    await menuItem(page, "Move to Trash");
    await page.getByRole("alertdialog").getByRole("button", { name: "Move to Trash" }).click();
    await page.waitForURL((url) => url.pathname === "/documents", POLL);
    await page.getByText("Document deleted").first().waitFor(POLL);
    expect(await page.getByRole("tab", { name: "Old draft" }).count()).toBe(0);
    // The list no longer holds it: it is in the trash.
    await page.reload();
    await page.locator("main").getByRole("heading").first().waitFor(POLL);
    await expect.poll(() => page.locator("main").getByText("Old draft").count(), POLL).toBe(0);
  });

  it("an empty document offers ways to begin; writing starts under the heading", async () => {
    const { page } = await openDocument("<h1>My essay</h1>", "My essay");
    const panel = page.getByRole("region", { name: "Start with your own text" });
    await panel.waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "header-start-panel.png") });
    // "Plan from a topic" is there and enabled (the draft wizard's own test follows it).
    await expect.poll(() => panel.getByRole("button", { name: "Plan from a topic" }).isEnabled(), POLL).toBe(true);
    await panel.getByRole("button", { name: "Write or paste text" }).click();
    await expect.poll(() => panel.count(), POLL).toBe(0);
    await page.keyboard.type("The first sentence.");
    await expect.poll(() => page.locator(".kestro-prose p").innerText(), POLL).toBe("The first sentence.");
  });
});
