// The inline edit composer in the document page: Ctrl+Shift+K on a selection sends an
// anchored edit run whose batch shows in place; a long two-paragraph paste offers
// "Integrate this" over exactly the pasted text; a refused run (429) keeps the
// composer open with its error; at the cursor the scope line names the position.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, seedUserSession, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS ?? "e2e/artifacts";
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

async function openDocument(content: string): Promise<Page> {
  const { email, session } = await seedUserSession(e2e.baseUrl);
  const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Essay", content }] })).json()) as {
    documents: Array<{ id: string }>;
  };
  const page = await e2e.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents/${seeded.documents[0]!.id}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor();
  // The composer's host comes with the signed-in layout, a moment after the editor.
  await page.locator("[data-inline-composer-ready]").waitFor({ state: "attached" });
  return page;
}

/** Runs one editor command chain in the page. */
function editorDo(page: Page, fn: string, arg?: unknown) {
  return page.evaluate(
    ([body, value]) => {
      const editor = (document.querySelector(".kestro-prose") as HTMLElement & { editor: any }).editor;
      return new Function("editor", "value", body as string)(editor, value);
    },
    [fn, arg] as const,
  );
}

async function lastRunBody(): Promise<Record<string, any>> {
  const runs = (await (await control(e2e, "/__control/assistant/runs")).json()) as { messages: Array<{ body: Record<string, any> }> };
  return runs.messages.at(-1)!.body;
}

const composer = (page: Page) => page.getByTestId("inline-composer");

describe("the inline edit composer", () => {
  it("edits a selection from Ctrl+Shift+K and shows the batch in place", async () => {
    const page = await openDocument("<p>We can't stop now.</p><p>Other text.</p>");
    await editorDo(page, "editor.chain().focus().setTextSelection({ from: 1, to: 19 }).run()");
    await page.keyboard.press("Control+Shift+K");
    await composer(page).waitFor();
    expect(await composer(page).getAttribute("aria-label")).toBe("Edit selection");
    expect(await composer(page).getByTestId("inline-scope").textContent()).toBe("edit selection · 18 chars");
    await page.screenshot({ path: path.join(shots, "inline-composer-selection.png") });
    await composer(page).getByRole("textbox").fill("Make this formal");
    await page.keyboard.press("Enter");
    await page.locator(".kestro-prose .cw-added").first().waitFor();
    expect(await page.locator(".kestro-prose .cw-added").first().textContent()).toContain("cannot");
    expect(await composer(page).count()).toBe(0);
    const body = await lastRunBody();
    expect(body).toMatchObject({ mode: "edit", scope: { affectWholeDocument: true }, anchor: { kind: "selection", text: "We can't stop now." } });
  });

  it("offers to integrate a long two-paragraph paste over exactly the pasted text", async () => {
    const page = await openDocument("<p>Intro sentence.</p><p>Closing sentence.</p>");
    const first = "The first pasted paragraph explains the method in enough words to count as a long fragment.";
    const second = "The second pasted paragraph reports the results.";
    await editorDo(page, "editor.chain().focus().setTextSelection(16).run()");
    await page.evaluate(
      ([a, b]) => {
        const dt = new DataTransfer();
        dt.setData("text/plain", `${a}\n\n${b}`);
        dt.setData("text/html", `<p>${a}</p><p>${b}</p>`);
        document.querySelector(".kestro-prose")!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: dt, bubbles: true, cancelable: true }));
      },
      [first, second] as const,
    );
    const chip = page.getByRole("dialog", { name: "Integrate pasted fragment" });
    await chip.waitFor();
    await page.screenshot({ path: path.join(shots, "inline-paste-offer.png") });
    await chip.getByRole("button", { name: "Integrate this" }).click();
    await composer(page).waitFor();
    expect(await composer(page).getAttribute("aria-label")).toBe("Integrate pasted text");
    await composer(page).getByRole("textbox").fill("Weave it in");
    await page.keyboard.press("Enter");
    await expect.poll(async () => (await lastRunBody()).prompt).toBe("Weave it in");
    const body = await lastRunBody();
    expect(body.anchor.kind).toBe("pasted_fragment");
    // The anchor's range in the snapshot covers the two pasted paragraphs and nothing else.
    expect(body.documentSnapshot.slice(body.anchor.from, body.anchor.to)).toBe(`${first}\n\n${second}`);
  });

  it("keeps the composer open with the error after a 429, and names the cursor position", async () => {
    const page = await openDocument("<p>Some text here.</p>");
    await control(e2e, "/__control/assistant/script", { scripts: [{ steps: [], failWith: { status: 429, body: { error: { code: "TOO_MANY_REQUESTS", message: "Too many" } } } }] });
    await editorDo(page, "editor.chain().focus().setTextSelection(5).run()");
    await page.keyboard.press("Control+Shift+K");
    await composer(page).waitFor();
    expect(await composer(page).getByTestId("inline-scope").textContent()).toBe("insert at cursor · cursor @5");
    await composer(page).getByRole("textbox").fill("Add a sentence");
    await page.keyboard.press("Enter");
    const alert = composer(page).getByRole("alert");
    await alert.waitFor();
    expect(await alert.textContent()).toBe("Rate limit reached. Try again in a few seconds.");
    await page.screenshot({ path: path.join(shots, "inline-composer-429.png") });
    await page.keyboard.press("Escape");
    expect(await composer(page).count()).toBe(0);
  });
});
