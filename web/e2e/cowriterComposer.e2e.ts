// The chat composer's context, against the stand-in: a writer sends a passage from the
// editor to the chat and asks about it, continues the text from the cursor, mentions
// another document, widens the chat to the whole library, and sends an image and a
// Word file with a message (images stay locked at the Fluent tier). What reaches the server is read back from the stand-in.
import { readFileSync } from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, POLL, seedUserSession, selectProseText, startE2E, storedDocument, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS ?? "e2e/artifacts";
const docx = readFileSync(new URL("../../stand-in/test/fixtures/structure.docx", import.meta.url));
// A 1×1 PNG.
const png = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==", "base64");

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

async function openDocuments(documents: Array<{ title: string; content: string }>, profile: Record<string, unknown> = {}) {
  const { email, session } = await seedUserSession(e2e.baseUrl, profile);
  const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents })).json()) as { documents: Array<{ id: string }> };
  const id = seeded.documents[0]!.id;
  const page = await e2e.newPage();
  await page.setViewportSize({ width: 1680, height: 900 });
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents/${id}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor(POLL);
  return { id, ids: seeded.documents.map((d) => d.id), page };
}

const panel = (page: Page) => page.getByTestId("cowriter-panel");
const composer = (page: Page) => panel(page).getByRole("textbox", { name: "Message" });

/** The bodies of the messages the stand-in received, oldest first (every test's writer shares the stand-in). */
async function allMessages(): Promise<Array<Record<string, any>>> {
  const runs = (await (await control(e2e, "/__control/assistant/runs")).json()) as { messages: Array<{ body: Record<string, any> }> };
  return runs.messages.map((m) => m.body);
}

/** The messages sent after this point of the test. */
async function messageLog(): Promise<() => Promise<Array<Record<string, any>>>> {
  const before = (await allMessages()).length;
  return async () => (await allMessages()).slice(before);
}

async function send(page: Page, text: string): Promise<void> {
  await composer(page).fill(text);
  await page.keyboard.press("Enter");
}

describe("the chat composer's context", () => {
  it("sends a passage from the editor with the question, continues the text from the cursor, and locks images at the Fluent tier", async () => {
    const { id, page } = await openDocuments([{ title: "Essay", content: "<p>Sleep helps memory. Naps help too.</p><p>The second paragraph ends here.</p>" }]);
    const sentMessages = await messageLog();
    // The selection menu's "Add to chat" sends the passage to the chat.
    await selectProseText(page, "Naps help too.");
    await page.locator(".kestro-prose").getByText("Naps help too.").click({ button: "right" });
    await page.getByRole("menuitem", { name: /Add to chat/ }).click();
    const chip = panel(page).getByTestId("cowriter-anchor-chip");
    await chip.waitFor();
    await expect(chip.textContent()).resolves.toContain("Naps help too.");
    await page.screenshot({ path: path.join(shots, "cowriter-anchor-chip.png") });
    await send(page, "Is this claim supported?");
    await panel(page).locator(".cw-msg--user[data-pending] .cw-chip").filter({ hasText: "Naps help too." }).waitFor();
    await expect.poll(async () => (await sentMessages()).length, POLL).toBe(1);
    const asked = (await sentMessages())[0]!;
    expect(asked.anchor).toMatchObject({ kind: "selection", text: "Naps help too." });
    // Offsets count in the Markdown projection: the passage starts after "Sleep helps memory. ".
    expect(asked.anchor.from).toBe(20);
    expect(asked.context).toEqual({ kind: "document", refs: [{ kind: "document", id, title: "Essay" }] });
    // A used passage is gone from the composer.
    await chip.waitFor({ state: "detached" });
    await panel(page).locator(".cw-msg--assistant").filter({ hasText: "Here is how I can help" }).waitFor();

    // Continue from the end of the first paragraph: the new sentence lands right after it.
    await page.evaluate(() => {
      const editor = (document.querySelector(".kestro-prose") as HTMLElement & { editor: any }).editor;
      const end = editor.state.doc.child(0).nodeSize - 1;
      editor.chain().focus().setTextSelection(end).run();
    });
    await page.keyboard.press("Control+Shift+X");
    await expect.poll(async () => (await sentMessages()).length, POLL).toBe(2);
    const continued = (await sentMessages())[1]!;
    expect(continued.skillId).toBe("continue");
    expect(continued.prompt).toBe("Continue this text naturally:\n\nSleep helps memory. Naps help too.");
    expect(continued.anchor).toMatchObject({ from: 0, to: 34, text: "Sleep helps memory. Naps help too." });
    const prose = page.locator(".kestro-prose");
    await prose.locator(".cw-added").first().waitFor();
    await page.getByRole("button", { name: "Accept all edits" }).click();
    await expect.poll(async () => (await storedDocument(e2e, id)).document.content, POLL).toBe(
      "<p>Sleep helps memory. Naps help too. Building on this, the next step is to test the idea against a second source.</p><p>The second paragraph ends here.</p>",
    );

    // On the free plan's Fluent tier, images cannot be attached.
    await panel(page).getByRole("button", { name: "Attach a file" }).click();
    const image = page.getByTestId("cowriter-add-menu").getByRole("button", { name: /^Image/ });
    await expect(image.isDisabled()).resolves.toBe(true);
    await expect(image.textContent()).resolves.toContain("Image upload needs the Smart or Native tier");
  });

  it("mentions another document, widens to the whole library, and sends an image and a Word file", async () => {
    const { ids, page } = await openDocuments(
      [
        { title: "Essay", content: "<p>Sleep helps memory.</p>" },
        { title: "Field study", content: "<p>Notes from the lab.</p>" },
      ],
      { plan: "pro" },
    );
    const sentMessages = await messageLog();
    await page.keyboard.press("Control+Shift+A");
    await panel(page).waitFor();
    const scope = panel(page).getByTestId("cowriter-scope");
    await expect(scope.textContent()).resolves.toContain("Essay");

    // Mention the other document from the add menu; the open one is already in context.
    await panel(page).getByRole("button", { name: "Attach a file" }).click();
    const menu = page.getByTestId("cowriter-add-menu");
    await menu.getByRole("button", { name: /Field study/ }).click();
    await panel(page).locator(".cw-chip--mention").filter({ hasText: "Field study" }).waitFor();
    await expect(scope.textContent()).resolves.toContain("2 sources");
    await panel(page).getByRole("button", { name: "Attach a file" }).click();
    await expect(menu.getByRole("button", { name: /Field study/ }).isDisabled()).resolves.toBe(true);
    // The open document is in the chat already.
    await expect(menu.getByRole("button", { name: /Essay/ }).textContent()).resolves.toContain("Already attached");
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });

    // An image and a Word file ride along with the next message.
    await panel(page).getByTestId("cowriter-image-input").setInputFiles({ name: "chart.png", mimeType: "image/png", buffer: png });
    await panel(page).locator(".cw-chip--image[data-status=ready]").waitFor();
    await panel(page).getByTestId("cowriter-docx-input").setInputFiles({ name: "Field notes.docx", mimeType: "application/vnd.openxmlformats-officedocument.wordprocessingml.document", buffer: docx });
    await panel(page).getByTestId("cowriter-word-chip").getByText(/I can read all of it/).waitFor();
    await page.screenshot({ path: path.join(shots, "cowriter-composer-context.png") });
    await send(page, "Compare these please");
    await expect.poll(async () => (await sentMessages()).length, POLL).toBe(1);
    const first = (await sentMessages())[0]!;
    expect(first.context).toEqual({
      kind: "mention",
      refs: [
        { kind: "document", id: ids[0], title: "Essay" },
        { kind: "document", id: ids[1], title: "Field study" },
      ],
    });
    expect(first.attachmentIds).toHaveLength(2);
    await panel(page).locator(".cw-msg--assistant").filter({ hasText: "I read “" }).first().waitFor();
    // The stored message names the scope and the files it carried.
    await panel(page).locator(".cw-msg--user:not([data-pending]) .cw-chip--scope").filter({ hasText: "2 sources" }).waitFor();
    const stored = panel(page).locator(".cw-msg--user:not([data-pending]) .cw-sent-files");
    await stored.getByText("chart.png").waitFor();
    await expect(stored.textContent()).resolves.toContain("Field notes");
    // Mentions and files were used up by that message.
    await expect(panel(page).getByTestId("cowriter-context-bar").count()).resolves.toBe(0);

    // "Whole library" widens the next message and drops any mention.
    await scope.click();
    await page.getByRole("menuitemradio", { name: /Whole library/ }).click();
    await expect(scope.textContent()).resolves.toContain("Library");
    await send(page, "What do my sources say about sleep?");
    await expect.poll(async () => (await sentMessages()).length, POLL).toBe(2);
    expect((await sentMessages())[1]!.context).toEqual({ kind: "library" });
  });
});
