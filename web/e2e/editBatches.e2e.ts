// A proposed Markdown rewrite in the real document page: shown in place, then accepted
// into a real heading and list, and saved as such.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openSeededDocument, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

/** A signed-in writer with one document, and a page opened on it. */
const openDocument = (content: string) => openSeededDocument(e2e, content);

async function storedContent(id: string): Promise<string> {
  const body = (await (await fetch(`${e2e.baseUrl}/__control/documents/${id}`)).json()) as { document: { content: string } };
  return body.document.content;
}

describe("proposed edits in the document page", () => {
  it("accepting a Markdown rewrite of a heading and a paragraph gives a real heading and list", async () => {
    const { id, page } = await openDocument("<h1>Old title</h1><p>Some old text that needs a rewrite.</p><p>Kept paragraph.</p>");
    await page.evaluate(() => {
      // The editor view's element carries its editor; the assistant hands batches to it the same way.
      const editor = (document.querySelector(".kestro-prose") as HTMLElement & { editor: any }).editor;
      editor.commands.addCowriterEditBatch({
        batchId: "e2e_rewrite",
        documentRevision: 0,
        source: "cowriter",
        summary: "Restructure the opening",
        searchReplaceBlocks: [
          {
            id: "1",
            searchContent: "# Old title\n\nSome old text that needs a rewrite.",
            replaceContent: "## New title\n\n* first point\n* second point with **bold**",
            reason: "Clearer opening",
          },
        ],
      });
    });

    const prose = page.locator(".kestro-prose");
    await expect(prose.locator(".cw-removed").first().textContent()).resolves.toBe("Old title");
    await expect(prose.locator(".cw-added").innerText()).resolves.toBe("New title\n\nfirst point\nsecond point with bold");
    if (shots) await page.screenshot({ path: path.join(shots, "edit-batch-pending.png") });

    await page.evaluate(() => {
      const editor = (document.querySelector(".kestro-prose") as HTMLElement & { editor: any }).editor;
      editor.commands.acceptAllCowriterEdits();
    });
    await expect(prose.locator("h2").textContent()).resolves.toBe("New title");
    await expect(prose.locator("ul > li").allTextContents()).resolves.toEqual(["first point", "second point with bold"]);
    await expect(prose.locator("ul strong").textContent()).resolves.toBe("bold");
    await expect(prose.locator(".cw-diff").count()).resolves.toBe(0);
    const text = (await prose.textContent()) ?? "";
    expect(text).toContain("Kept paragraph.");
    expect(text).not.toMatch(/[#*]/);
    if (shots) await page.screenshot({ path: path.join(shots, "edit-batch-accepted.png") });

    // Autosave stores the accepted blocks as they are shown.
    await expect
      .poll(() => storedContent(id), { timeout: 15_000, interval: 250 })
      .toBe("<h2>New title</h2><ul><li><p>first point</p></li><li><p>second point with <strong>bold</strong></p></li></ul><p>Kept paragraph.</p>");
  });
});
