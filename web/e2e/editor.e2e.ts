// The document editor against the stand-in: opening, server copies, undo after a
// load, unavailable documents, and the autosave cycle with its faults.
import crypto from "node:crypto";
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, POLL, requestLog, seedUserSession, startE2E, storedDocument, visible, type E2E, type LogEntry } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

async function savesOf(id: string): Promise<LogEntry[]> {
  return (await requestLog(e2e)).filter((e) => e.path === `/v1/documents/${id}` && (e.method === "PATCH" || e.method === "PUT"));
}

const stored = (id: string) => storedDocument(e2e, id);

/** A signed-in writer with one document, and a page opened on it. */
async function openDocument(content: string, options: { fakeClock?: boolean } = {}) {
  const { email, session } = await seedUserSession(e2e.baseUrl);
  const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Essay", content }] })).json()) as {
    documents: Array<{ id: string }>;
  };
  const id = seeded.documents[0]!.id;
  const context = await e2e.newContext();
  const page = await context.newPage();
  if (options.fakeClock) await page.clock.install();
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents/${id}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor();
  // From here the page's timers only move when the test moves them.
  if (options.fakeClock) await page.clock.pauseAt(Date.now() + 60_000);
  await control(e2e, "/__control/log", undefined, "DELETE");
  return { id, page, context };
}

const prose = (page: Page) => page.locator(".kestro-prose");
const surface = (page: Page) => page.locator("[data-kestro-editor-surface]");

/** A page restored from the back-forward cache reads its document again. */
async function refetchOnVisible(page: Page) {
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent("pageshow", { persisted: true })));
}

async function waitFor(check: () => Promise<boolean>, ms = 10000): Promise<void> {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("condition not met in time");
}

describe("opening documents", () => {
  it("shows the stored text clean, and undo right after opening does nothing", async () => {
    const { page } = await openDocument(
      '<h1>Essay</h1><p>One two three.</p><p>See <span data-kestro-citation="c1" data-cite-format="APA7">(Lee, 2020, p. 12)</span> and a <a href="https://example.org">link</a>.</p>',
    );
    if (shots) await page.screenshot({ path: path.join(shots, "editor-open.png") });
    await expect(prose(page).innerHTML()).resolves.toContain("One two three.");
    await expect(surface(page).getAttribute("data-dirty")).resolves.toBe("false");
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    await expect(prose(page).innerText()).resolves.toMatch(/^Essay\s+One two three\.\s+See \(Lee, 2020, p\. 12\) and a link\.$/);
    await expect(surface(page).getAttribute("data-dirty")).resolves.toBe("false");
  });

  it("says 'Document unavailable' for a missing document and lands on /documents", async () => {
    const { page } = await openDocument("<p>x</p>");
    await page.goto(`${e2e.baseUrl}/documents/${crypto.randomUUID()}`);
    await page.waitForURL((url) => url.pathname === "/documents");
    await expect(visible(page.getByText("Document unavailable").first())).resolves.toBe(true);
  });
});

describe("server copies", () => {
  it("does not apply a server copy while the writer types, and applies one while unfocused and clean, with its counts", async () => {
    const { id, page } = await openDocument("<p>Original text here.</p>");
    await prose(page).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" typing");
    await control(e2e, `/__control/documents/${id}/edit`, { content: "<p>Changed elsewhere.</p>" });
    await refetchOnVisible(page);
    await page.waitForTimeout(500);
    await expect(prose(page).innerText()).resolves.toContain("Original text here. typing");

    const second = await openDocument("<p>Clean and idle.</p>");
    await second.page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await control(e2e, `/__control/documents/${second.id}/edit`, { content: "<p>A newer copy with six words.</p>" });
    await refetchOnVisible(second.page);
    await waitFor(async () => (await prose(second.page).innerText()).includes("A newer copy with six words."));
    await expect(surface(second.page).getAttribute("data-word-count")).resolves.toBe("6");
    await expect(surface(second.page).getAttribute("data-dirty")).resolves.toBe("false");
    await second.page.waitForTimeout(2500);
    expect(await savesOf(second.id)).toEqual([]);
  });
});

describe("autosave", () => {
  it("sends the first save 2 s after the first keystroke", async () => {
    const { id, page } = await openDocument("<p>Start.</p>");
    await prose(page).click();
    await page.keyboard.press("End");
    const typedAt = Date.now();
    await page.keyboard.type(" More words", { delay: 20 });
    await waitFor(async () => (await savesOf(id)).length > 0);
    const [save] = await savesOf(id);
    expect(save!.at - typedAt).toBeGreaterThanOrEqual(1900);
    expect(save!.at - typedAt).toBeLessThan(3500);
    expect(save!.body).toMatchObject({ source: "autosave", expectedRevision: 1 });
    await waitFor(async () => (await stored(id)).document.content.includes("Start. More words"));
  });

  it("retries six 503s at 5, 10, 20, 40 and 60 s, then saves 2 s after the next keystroke", async () => {
    const { id, page } = await openDocument("<p>Start.</p>", { fakeClock: true });
    await control(e2e, "/__control/fail", { path: "/v1/documents/:id", method: "PATCH", kind: "status", status: 503, count: 6 });
    await prose(page).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" x");
    const attempts = async () => (await savesOf(id)).length;
    await page.clock.runFor(2000);
    await waitFor(async () => (await attempts()) === 1);
    for (const [i, delay] of [5000, 10000, 20000, 40000, 60000].entries()) {
      await page.clock.runFor(delay - 100);
      await page.waitForTimeout(150);
      expect(await attempts()).toBe(i + 1);
      await page.clock.runFor(100);
      await waitFor(async () => (await attempts()) === i + 2);
    }
    // Retries are spent: a second "Autosave failed" toast, and nothing more until the next edit.
    await page.getByText("Autosave failed").first().waitFor();
    await page.clock.runFor(300000);
    await page.waitForTimeout(200);
    expect(await attempts()).toBe(6);
    await page.keyboard.type("y");
    await page.clock.runFor(1900);
    await page.waitForTimeout(150);
    expect(await attempts()).toBe(6);
    await page.clock.runFor(100);
    await waitFor(async () => (await stored(id)).document.content.includes("Start. xy"));
  });

  it("sends nothing while offline and saves once 2 s after reconnecting", async () => {
    const { id, page, context } = await openDocument("<p>Start.</p>", { fakeClock: true });
    await prose(page).click();
    await page.keyboard.press("End");
    await context.setOffline(true);
    await page.keyboard.type(" offline");
    await page.clock.runFor(120000);
    await page.waitForTimeout(200);
    expect(await savesOf(id)).toEqual([]);
    await context.setOffline(false);
    await page.clock.runFor(1900);
    await page.waitForTimeout(150);
    expect(await savesOf(id)).toEqual([]);
    await page.clock.runFor(100);
    await waitFor(async () => (await savesOf(id)).length === 1);
    await page.waitForTimeout(300);
    expect(await savesOf(id)).toHaveLength(1);
    expect((await stored(id)).document.content).toContain("Start. offline");
  });

  it("loads the server copy after an edit in a second tab and keeps the writer's text as a conflict copy", async () => {
    const { id, page } = await openDocument("<p>Shared start.</p>");
    const other = await page.context().newPage();
    await other.goto(`${e2e.baseUrl}/documents/${id}`);
    await other.locator(".kestro-prose[contenteditable=true]").waitFor();
    await other.locator(".kestro-prose").click();
    await other.keyboard.press("End");
    await other.keyboard.type(" From tab two.");
    await waitFor(async () => (await stored(id)).document.content.includes("From tab two."));

    // The writer has History open while the conflict happens.
    const panel = await openHistory(page);
    await panel.getByText("No saved versions yet.").waitFor();
    await typeAtEnd(page);
    await page.keyboard.type(" From tab one.");
    await waitFor(async () => (await prose(page).innerText()).includes("From tab two."));
    const { versions, document } = await stored(id);
    expect(document.content).toContain("From tab two.");
    expect(versions.filter((v) => v.trigger === "conflict_copy").map((v) => v.content)).toEqual([
      expect.stringContaining("From tab one."),
    ]);
    await expect(visible(page.getByText("Document updated elsewhere").first())).resolves.toBe(true);

    // The replaced text shows up in the open History list.
    await panel.getByText("Your unsaved text (conflict copy)").waitFor();
  });
});

/** Opens the inspector on its History tab and answers the panel. */
async function openHistory(page: Page) {
  await page.getByRole("button", { name: "Score", exact: true }).click();
  await page.getByRole("tab", { name: "History" }).click();
  return page.getByRole("tabpanel", { name: "History" });
}

/** Puts the caret at the end of the text without a click (a tool panel may cover the page). */
async function typeAtEnd(page: Page) {
  await prose(page).focus();
  await page.keyboard.press("Control+End");
}

const versionRows = (page: Page) => page.getByRole("list", { name: "History" }).getByRole("listitem");

async function versionAction(page: Page, row: ReturnType<Page["locator"]>, action: string) {
  await row.getByRole("button", { name: /^More actions for / }).click();
  await page.getByRole("menuitem", { name: action }).click();
}

describe("history", () => {
  it("saves, names, pins, compares and restores versions; a restore keeps the replaced text as Before restore", async () => {
    const { id, page } = await openDocument("<p>First draft of the essay.</p>");
    const panel = await openHistory(page);
    await panel.getByText("No saved versions yet.").waitFor();

    await panel.getByRole("button", { name: "Save a version now" }).click();
    await page.getByText("Version saved").first().waitFor();
    await expect(versionRows(page).count()).resolves.toBe(1);
    await versionRows(page).getByText("Saved", { exact: true }).waitFor();
    const saved = versionRows(page).filter({ has: page.getByText("Saved", { exact: true }) });

    // Rename it, and pin it.
    await versionAction(page, saved, "Rename");
    await saved.getByRole("textbox", { name: "Name this version" }).fill("Chapter one");
    await saved.getByRole("button", { name: "Save", exact: true }).click();
    await saved.getByText("Chapter one").waitFor();
    await versionAction(page, saved, "Pin");
    await saved.getByRole("img", { name: "Pinned" }).waitFor();

    // The writer goes on; the comparison shows what was added since.
    await typeAtEnd(page);
    await page.keyboard.type(" Second thoughts.");
    await waitFor(async () => (await stored(id)).document.content.includes("Second thoughts."));
    await waitFor(async () => !(await saved.getByRole("button", { name: "Restore" }).isDisabled()));
    await versionAction(page, saved, "View changes");
    await saved.locator("ins", { hasText: "Second thoughts." }).waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "history-changes.png") });

    // Restore: the editor shows the saved text, the replaced text is a new version.
    await saved.getByRole("button", { name: "Restore" }).click();
    await page.getByText("Version restored").first().waitFor();
    await waitFor(async () => !(await prose(page).innerText()).includes("Second thoughts."));
    expect(await prose(page).innerText()).toContain("First draft of the essay.");
    const { document, versions } = await stored(id);
    expect(document.content).toBe("<p>First draft of the essay.</p>");
    expect(versions.find((v) => v.trigger === "pre_restore")?.content).toContain("Second thoughts.");
    const before = versionRows(page).filter({ hasText: "Before restore" });
    await before.waitFor();
    await saved.getByText("No changes from the current document.").waitFor();

    // A restore while a save is in flight is refused, and nothing is sent.
    await control(e2e, "/__control/fail", { path: "/v1/documents/:id", method: "PATCH", count: 1, kind: "delay", delayMs: 3000 });
    await typeAtEnd(page);
    await page.keyboard.type(" Typing on.");
    await expect.poll(() => saved.getByRole("button", { name: "Restore" }).isDisabled(), { timeout: 10_000 }).toBe(true);
    await waitFor(async () => (await stored(id)).document.content.includes("Typing on."));

    // Deleting the Before restore copy removes it from the list.
    await versionAction(page, before, "Delete");
    await page.getByText("Version deleted").first().waitFor();
    await expect.poll(() => versionRows(page).count(), { timeout: 20_000 }).toBe(1);
    if (shots) await page.screenshot({ path: path.join(shots, "history-list.png") });
  });
});

describe("new document", () => {
  async function signedInPage() {
    const { session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es" });
    const page = await (await e2e.newContext()).newPage();
    await installSession(page, e2e.baseUrl, session);
    return page;
  }

  it("'New document' creates one blank document and opens it in the editor", async () => {
    const page = await signedInPage();
    await page.goto(`${e2e.baseUrl}/documents`);
    await page.locator("nav button:visible", { hasText: "New document" }).first().click();
    await page.waitForURL((url) => /^\/documents\/[0-9a-f-]{36}$/.test(url.pathname));
    await page.locator(".kestro-prose[contenteditable=true]").waitFor();
    const id = new URL(page.url()).pathname.split("/").pop()!;
    const { document } = await stored(id);
    expect(document).toMatchObject({ content: "<h1></h1>" });
    // Going back does not make a second one: "/documents/new" was replaced.
    await page.goBack();
    await page.waitForURL((url) => url.pathname !== `/documents/${id}`);
    expect(new URL(page.url()).pathname).not.toBe("/documents/new");
    const creates = await requestLog(e2e);
    expect(creates.filter((e) => e.method === "POST" && e.path === "/v1/documents")).toHaveLength(1);
  });

  it("returns to the documents page with a message when the server refuses", async () => {
    const page = await signedInPage();
    await control(e2e, "/__control/fail", { path: "/v1/documents", method: "POST", count: 1, kind: "status", status: 500 });
    await page.goto(`${e2e.baseUrl}/documents/new`);
    await page.waitForURL((url) => url.pathname === "/documents");
    await page.getByText("Could not create the document").first().waitFor();
  });
});

