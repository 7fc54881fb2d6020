// The documents home against the stand-in: the list in server order, search through
// the URL, inline rename stored on the server, delete, opening a document from its
// title, and paging.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { installSession, POLL, seedUserSession, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

async function stored(id: string) {
  return (await (await fetch(`${e2e.baseUrl}/__control/documents/${id}`)).json()) as { document: { title: string } };
}

const day = (n: number) => new Date(Date.UTC(2026, 0, 1 + n, 10)).toISOString();

describe("documents home", () => {
  it("lists, sorts, searches, renames inline, deletes and opens documents", async () => {
    const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "ru" });
    const seeded = [
      { title: "Lab report", content: "<p>Results of the second trial</p>", createdAt: day(0), updatedAt: day(3) },
      { title: "Thesis chapter one", content: "<p>Introduction and method</p>", createdAt: day(1), updatedAt: day(9) },
      { title: "Cover letter", content: "<p>Dear committee</p>", createdAt: day(2), updatedAt: day(2) },
      { title: "Thesis outline", content: "<p></p>", createdAt: day(4), updatedAt: day(6) },
    ];
    const answer = await fetch(e2e.baseUrl + "/__control/documents/seed", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email, documents: seeded }),
    });
    const ids = ((await answer.json()) as { documents: Array<{ id: string; title: string }> }).documents;
    const idOf = (title: string) => ids.find((d) => d.title === title)!.id;

    const context = await e2e.newContext();
    const page = await context.newPage();
    await installSession(page, e2e.baseUrl, session);
    await page.goto(`${e2e.baseUrl}/documents`);
    await page.getByRole("heading", { name: "Documents", level: 1 }).waitFor();

    const titles = page.locator(".home-row__title");
    // Newest edit first, as the server orders them.
    await expect
      .poll(() => titles.allTextContents())
      .toEqual(["Thesis chapter one", "Thesis outline", "Lab report", "Cover letter"]);
    const coverRow = page.locator(".home-row", { hasText: "Cover letter" });
    await expect(coverRow.locator(".home-row__meta").textContent()).resolves.toMatch(/^Jan 3, 2026 · \d+ words$/);
    const outlineRow = page.locator(".home-row", { hasText: "Thesis outline" });
    await expect(outlineRow.locator(".home-row__meta").textContent()).resolves.toMatch(/^Jan 5, 2026 · Edited .+ · Empty$/);
    if (shots) await page.screenshot({ path: path.join(shots, "documents-home.png") });

    // Sort: the menu writes `sort` and `order` and the server's new order shows.
    await page.getByRole("button", { name: "Sort: Newest first" }).click();
    await page.getByRole("menuitem", { name: "Title (A-Z)" }).click();
    await page.waitForURL((url) => url.searchParams.get("sort") === "title" && url.searchParams.get("order") === "asc");
    await expect
      .poll(() => titles.allTextContents())
      .toEqual(["Cover letter", "Lab report", "Thesis chapter one", "Thesis outline"]);
    await page.getByRole("button", { name: "Sort: Title (A-Z)" }).click();
    await page.getByRole("menuitem", { name: "Newest first" }).click();
    await page.waitForURL((url) => !url.searchParams.has("sort") && !url.searchParams.has("order"));

    // Search: the URL carries it and the list narrows.
    await page.getByRole("searchbox", { name: "Search documents" }).fill("thesis");
    await page.waitForURL((url) => url.searchParams.get("search") === "thesis");
    await expect.poll(() => titles.allTextContents(), POLL).toEqual(["Thesis chapter one", "Thesis outline"]);

    // Inline rename from the row menu; Enter stores the trimmed title.
    await page.getByRole("button", { name: "Actions for Thesis outline" }).click();
    await page.getByRole("menuitem", { name: "Rename" }).click();
    const field = page.getByRole("textbox", { name: "Document title" });
    await expect(field.evaluate((el) => el === document.activeElement)).resolves.toBe(true);
    await field.fill("  Thesis plan  ");
    await field.press("Enter");
    await expect.poll(async () => (await stored(idOf("Thesis outline"))).document.title, POLL).toBe("Thesis plan");
    await expect.poll(() => titles.allTextContents(), POLL).toContain("Thesis plan");

    // Escape leaves the title as it was.
    await page.getByRole("button", { name: "Actions for Thesis chapter one" }).click();
    await page.getByRole("menuitem", { name: "Rename" }).click();
    await field.fill("Discarded");
    await field.press("Escape");
    await expect(field.count()).resolves.toBe(0);
    expect((await stored(idOf("Thesis chapter one"))).document.title).toBe("Thesis chapter one");
    if (shots) await page.screenshot({ path: path.join(shots, "documents-home-search.png") });

    // Delete asks first; the row goes at once and stays gone after a reload.
    await page.getByRole("button", { name: "Actions for Thesis chapter one" }).click();
    await page.getByRole("menuitem", { name: "Delete" }).click();
    const dialog = page.getByRole("alertdialog");
    await expect(dialog.textContent()).resolves.toContain("“Thesis chapter one” will be moved to the trash.");
    if (shots) await page.screenshot({ path: path.join(shots, "documents-home-delete.png") });
    await dialog.getByRole("button", { name: "Delete" }).click();
    await expect.poll(() => titles.allTextContents(), POLL).toEqual(["Thesis plan"]);
    await page.reload();
    await expect.poll(() => titles.allTextContents(), POLL).toEqual(["Thesis plan"]);

    // The title opens the document in the editor.
    await page.getByRole("link", { name: "Thesis plan" }).click();
    await page.waitForURL((url) => url.pathname === `/documents/${idOf("Thesis outline")}`);
    await page.locator(".kestro-prose[contenteditable=true]").waitFor();
    await context.close();
  });

  it("loads the next page of 50 only when the end of the list comes near", async () => {
    const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "ru" });
    const documents = Array.from({ length: 55 }, (_, i) => ({
      title: `Note ${String(i + 1).padStart(2, "0")}`,
      updatedAt: day(60 - i),
      createdAt: day(0),
    }));
    await fetch(e2e.baseUrl + "/__control/documents/seed", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email, documents }),
    });
    const context = await e2e.newContext();
    const page = await context.newPage();
    await installSession(page, e2e.baseUrl, session);
    await page.goto(`${e2e.baseUrl}/documents`);
    const rows = page.locator(".home-row");
    await expect.poll(() => rows.count(), POLL).toBe(50);
    await page.waitForTimeout(300);
    expect(await rows.count()).toBe(50);

    await page.locator(".home-scroll").evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await expect.poll(() => rows.count(), POLL).toBe(55);
    await expect(rows.last().locator(".home-row__title").textContent()).resolves.toBe("Note 55");
    await context.close();
  });
});
