// The documents home with folders, the trash, the bulk bar, drag and drop, the keyboard
// move, Word import, long lists and the welcome document, against the stand-in.
import { readFileSync } from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { control, installSession, POLL, requestLog, seedUserSession, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
const docx = readFileSync(new URL("../../stand-in/test/fixtures/structure.docx", import.meta.url));
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

async function signedInHome(profile: Record<string, unknown> = {}, width = 1280) {
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "ru", ...profile });
  const context = await e2e.newContext();
  const page = await context.newPage();
  await page.setViewportSize({ width, height: 800 });
  await installSession(page, e2e.baseUrl, session);
  return { email, page, context };
}

async function seed(email: string, titles: string[]): Promise<Record<string, string>> {
  const answer = await control(e2e, "/__control/documents/seed", { email, documents: titles.map((title) => ({ title, content: `<p>${title} text</p>` })) });
  const docs = ((await answer.json()) as { documents: Array<{ id: string; title: string }> }).documents;
  return Object.fromEntries(docs.map((d) => [d.title, d.id]));
}

async function createFolder(page: Page, name: string) {
  await page.getByRole("button", { name: "Create folder" }).click();
  await page.getByRole("textbox", { name: "Enter folder name" }).fill(name);
  await page.keyboard.press("Enter");
  // A new folder opens.
  await page.locator(".home-crumbs [aria-current]", { hasText: name }).waitFor();
}

/** Drags with the mouse in steps, as a hand would, past the 6 px that start a drag. */
async function drag(page: Page, from: string, to: string) {
  const a = (await page.locator(from).first().boundingBox())!;
  const b = (await page.locator(to).first().boundingBox())!;
  // Right of the middle: toasts stack over the lower left corner.
  await page.mouse.move(a.x + a.width * 0.6, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(a.x + a.width * 0.6 + 10, a.y + a.height / 2 + 10, { steps: 4 });
  await page.mouse.move(b.x + b.width * 0.6, b.y + b.height / 2, { steps: 10 });
  if (shots) await page.screenshot({ path: path.join(shots, "home-dragging.png") });
  await page.mouse.up();
}

const titlesOf = (page: Page) => page.locator("li[data-document-id] .home-row__title").allTextContents();
const moveRequests = async () => (await requestLog(e2e)).filter((e) => /\/move$|bulk-move|\/v1\/folders\//.test(e.path) && e.method !== "GET");

describe("folders, trash and bulk actions", () => {
  it("nests folders to the free plan's depth, drags and moves documents, deletes, restores and empties the trash", async () => {
    const { email, page, context } = await signedInHome();
    const ids = await seed(email, ["Abstract", "Methods", "Results", "Discussion"]);
    await page.goto(`${e2e.baseUrl}/documents`);
    await page.getByRole("heading", { name: "Documents", level: 1 }).waitFor();

    // Three levels on the free plan: the third folder's button is disabled with the reason.
    await createFolder(page, "Thesis");
    await createFolder(page, "Chapters");
    await createFolder(page, "Drafts");
    const create = page.getByRole("button", { name: "Create folder" });
    await expect.poll(() => create.isDisabled(), POLL).toBe(true);
    await page.keyboard.press(process.platform === "darwin" ? "Meta+Shift+N" : "Control+Shift+N");
    await expect.poll(() => page.getByText("Maximum folder depth reached (3 levels for your plan).").first().isVisible(), POLL).toBe(true);
    await expect(page.locator(".home-crumbs").textContent()).resolves.toBe("All documentsThesisChaptersDrafts");

    // Back at the root: drag one document onto "Thesis".
    await page.getByRole("link", { name: "All documents", exact: true }).click();
    await page.locator("li[data-folder-id]", { hasText: "Thesis" }).waitFor();
    await drag(page, `li[data-document-id="${ids.Abstract}"]`, `li[data-folder-id]`);
    await expect.poll(() => titlesOf(page), POLL).not.toContain("Abstract");
    await expect.poll(async () => (await (await control(e2e, `/__control/documents/${ids.Abstract}`)).json()).document.folderId, POLL).not.toBeNull();
    expect(page.url()).toBe(`${e2e.baseUrl}/documents`);

    // Select three documents at the root and move them at once.
    await page.goto(`${e2e.baseUrl}/documents`);
    await page.locator(`li[data-document-id="${ids.Methods}"]`).waitFor();
    for (const title of ["Methods", "Results", "Discussion"]) await page.getByRole("checkbox", { name: `Select ${title}` }).check();
    await page.getByText("3 selected").waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "home-bulk-bar.png") });
    await page.locator(".home-bulk").getByRole("button", { name: "Move to folder" }).click();
    await page.getByRole("menuitem", { name: "Thesis" }).click();
    await page.getByText("Moved 3 documents.").waitFor();
    await expect.poll(() => titlesOf(page), POLL).toEqual([]);

    // In the folder: delete the three, restore them from the trash, delete again, empty the trash.
    await page.locator("li[data-folder-id]", { hasText: "Thesis" }).getByRole("link").click();
    await expect.poll(() => titlesOf(page), POLL).toHaveLength(4);
    if (shots) await page.screenshot({ path: path.join(shots, "home-folder-list.png") });
    for (const title of ["Methods", "Results", "Discussion"]) await page.getByRole("checkbox", { name: `Select ${title}` }).check();
    await page.keyboard.press("Delete");
    await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
    await expect.poll(() => titlesOf(page), POLL).toEqual(["Abstract"]);
    await page.getByText("3 documents moved to the trash").waitFor();

    await page.goto(`${e2e.baseUrl}/documents?filter=trash`);
    await expect.poll(() => titlesOf(page), POLL).toHaveLength(3);
    await page.getByText("Trash retains items for 30 days.", { exact: false }).waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "home-trash.png") });
    await page.getByRole("checkbox", { name: "Select all documents" }).check();
    await page.locator(".home-bulk").getByRole("button", { name: "Restore" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Restore" }).click();
    await expect.poll(() => titlesOf(page), POLL).toEqual([]);
    const inThesis = (await (await control(e2e, `/__control/documents/${ids.Methods}`)).json()).document.folderId;
    expect(inThesis).toBe(await folderIdFromServer("Thesis"));

    await page.goto(`${e2e.baseUrl}/documents?folderId=${inThesis}`);
    await page.getByRole("checkbox", { name: "Select Results" }).check();
    await page.getByRole("button", { name: "Delete", exact: true }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
    await page.getByText("Document deleted").waitFor();
    await page.goto(`${e2e.baseUrl}/documents?filter=trash`);
    await expect.poll(() => titlesOf(page), POLL).toEqual(["Results"]);
    await page.getByRole("button", { name: "Empty Trash" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Empty Trash" }).click();
    await page.getByText("1 items deleted permanently").waitFor();
    await expect.poll(() => titlesOf(page), POLL).toEqual([]);
    expect((await control(e2e, `/__control/documents/${ids.Results}`)).status).toBe(404);
    await context.close();
  });

  it("moves a document with Space, Arrow Down and Enter, and sends nothing for a drop on its own folder", async () => {
    const { email, page, context } = await signedInHome();
    const ids = await seed(email, ["Notes"]);
    await page.goto(`${e2e.baseUrl}/documents`);
    await createFolder(page, "Archive");
    await page.getByRole("link", { name: "All documents", exact: true }).click();
    await page.locator(`li[data-document-id="${ids.Notes}"]`).waitFor();
    await page.locator("body").press(" ");
    await page.getByText("Move “Notes” to: Move to root").waitFor();
    await page.keyboard.press("ArrowDown");
    await page.getByText("Move “Notes” to: Archive").waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "home-keyboard-move.png") });
    await page.keyboard.press("Enter");
    await expect.poll(() => titlesOf(page), POLL).toEqual([]);
    const archive = await folderIdFromServer("Archive");
    expect((await (await control(e2e, `/__control/documents/${ids.Notes}`)).json()).document.folderId).toBe(archive);

    // A search lists across folders, with the root's folders: Notes (in Archive) dropped on Archive.
    await page.goto(`${e2e.baseUrl}/documents?search=Notes`);
    await page.locator(`li[data-document-id="${ids.Notes}"]`).waitFor();
    await page.locator("li[data-folder-id]").waitFor();
    await control(e2e, "/__control/log", undefined, "DELETE");
    await drag(page, `li[data-document-id="${ids.Notes}"]`, "li[data-folder-id]");
    await page.waitForTimeout(500);
    expect(await moveRequests()).toEqual([]);
    // The click that ended the drag did not open the document.
    expect(new URL(page.url()).pathname).toBe("/documents");
    await context.close();
  });
});

async function folderIdFromServer(name: string): Promise<string> {
  const tree = e2e.standIn.store<{ folders: Map<string, { id: string; name: string }> }>("folders", () => ({ folders: new Map() }));
  return [...tree.folders.values()].find((f) => f.name === name)!.id;
}


describe("Word import", () => {
  it("imports a real .docx with its structure and no live javascript: link, and refuses a file over 25 MiB before sending it", async () => {
    const { page, context } = await signedInHome();
    await page.goto(`${e2e.baseUrl}/documents`);
    await page.getByRole("heading", { name: "Documents", level: 1 }).waitFor();
    await page.getByTestId("docx-input").setInputFiles({ name: "Field notes.docx", mimeType: "application/vnd.openxmlformats-officedocument.wordprocessingml.document", buffer: docx });
    await page.waitForURL(/\/documents\/[0-9a-f-]{36}$/);
    const prose = page.locator(".kestro-prose[contenteditable=true]");
    await prose.waitFor();
    await expect.poll(() => prose.locator("h1").textContent(), POLL).toBe("Field notes on second-language writing");
    expect(await prose.locator("strong").textContent()).toBe("bold words");
    expect(await prose.locator("ul li").count()).toBe(2);
    expect(await prose.locator("a").getAttribute("href")).toBe("https://example.org/paper");
    expect(await prose.locator("a").count()).toBe(1);
    expect(await prose.innerHTML()).not.toMatch(/javascript:/i);
    // It edits like any document.
    await prose.locator("p").first().click();
    await page.keyboard.press("End");
    await page.keyboard.type(" Edited.");
    await expect.poll(() => prose.locator("p").first().textContent(), POLL).toContain("Edited.");

    await page.goto(`${e2e.baseUrl}/documents`);
    await page.getByRole("heading", { name: "Documents", level: 1 }).waitFor();
    await control(e2e, "/__control/log", undefined, "DELETE");
    await page.getByTestId("docx-input").setInputFiles({ name: "huge.docx", mimeType: "application/octet-stream", buffer: Buffer.alloc(25 * 1024 * 1024 + 1) });
    await page.getByText("The file is larger than 25 MB.").waitFor();
    expect((await requestLog(e2e)).filter((e) => e.path === "/v1/documents/import")).toEqual([]);
    await context.close();
  });
});

describe("long lists and first visits", () => {
  it("mounts under 60 rows for 500 documents in list view", async () => {
    const { email, page, context } = await signedInHome();
    await control(e2e, "/__control/documents/seed-many", { email, count: 500, prefix: "Essay" });
    await page.goto(`${e2e.baseUrl}/documents?showFolders=false`);
    await page.locator("li[data-document-id]").first().waitFor();
    // Pages of 50 load as the list scrolls; scroll to the end until every page is in.
    for (let i = 0; i < 12; i++) {
      await page.locator(".home-scroll").evaluate((el) => el.scrollTo(0, el.scrollHeight));
      await page.waitForTimeout(150);
    }
    await expect.poll(() => page.locator(".home-stat__value").first().textContent(), POLL).toBe("500");
    expect(await page.locator("li[data-document-id]").count()).toBeLessThan(60);
    await context.close();
  });

  it("lands a new account once in its welcome document", async () => {
    const { session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "ru", welcomeDocument: true });
    const context = await e2e.newContext();
    const page = await context.newPage();
    await installSession(page, e2e.baseUrl, session);
    await page.goto(`${e2e.baseUrl}/documents`);
    await page.waitForURL(/\/documents\/[0-9a-f-]{36}$/);
    await expect.poll(() => page.locator(".kestro-prose h1").textContent(), POLL).toBe("Welcome to Kestro");
    await page.goto(`${e2e.baseUrl}/documents`);
    await page.getByRole("heading", { name: "Documents", level: 1 }).waitFor();
    await page.waitForTimeout(500);
    expect(new URL(page.url()).pathname).toBe("/documents");
    await context.close();
  });

  it("looks right in the grid and on a narrow screen", async () => {
    const { email, page, context } = await signedInHome({}, 420);
    await seed(email, ["A very long title of a paper on second-language academic writing", "Short"]);
    await page.goto(`${e2e.baseUrl}/documents`);
    await createFolder(page, "Coursework");
    await page.getByRole("link", { name: "All documents", exact: true }).click();
    await page.locator("li[data-document-id]").first().waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "home-narrow.png") });
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.getByRole("button", { name: "Grid view" }).click();
    await page.locator(".home-grid").waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "home-grid.png") });
    await page.setViewportSize({ width: 420, height: 800 });
    if (shots) await page.screenshot({ path: path.join(shots, "home-grid-narrow.png") });
    await context.close();
  });
});
