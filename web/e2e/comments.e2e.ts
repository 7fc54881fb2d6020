// Comments in Chromium: a writer comments on selected text, replies, resolves,
// filters, jumps to the text and deletes a thread; a thread whose creation answer
// arrives after the text was edited stays orphaned; deleted text orphans its thread.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, openSeededDocument, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

async function openDocument(content: string) {
  const opened = await openSeededDocument(e2e, content);
  // Notes are on (the default): the rail has no comments button, and the notes
  // panel carries the comments as its second tab.
  const rail = opened.page.getByRole("navigation", { name: "Tools" });
  expect(await rail.getByRole("button", { name: "Comments", exact: true }).count()).toBe(0);
  await rail.getByRole("button", { name: "Notes", exact: true }).click();
  await opened.page.getByRole("tab", { name: "Comments" }).click();
  await opened.page.locator("[data-comments-panel]").waitFor();
  return opened;
}

async function select(page: Page, text: string) {
  await page.evaluate((needle) => {
    const root = document.querySelector(".kestro-prose")!;
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const i = node.textContent!.indexOf(needle);
      if (i < 0) continue;
      (root as HTMLElement).focus();
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + needle.length);
      getSelection()!.removeAllRanges();
      getSelection()!.addRange(range);
      return;
    }
    throw new Error(`no ${needle}`);
  }, text);
  await page.waitForTimeout(100);
}

async function comment(page: Page, text: string, body: string) {
  await select(page, text);
  const panel = page.locator("[data-comments-panel]");
  await panel.locator("blockquote").filter({ hasText: text }).waitFor();
  await panel.getByRole("textbox", { name: "Comment on the selected text…" }).fill(body);
  await panel.getByRole("button", { name: "Comment", exact: true }).click();
}

const marked = (page: Page) =>
  page.locator(".kestro-prose [data-comment-thread]").evaluateAll((nodes) => nodes.map((n) => [n.getAttribute("data-comment-thread"), n.textContent]));

describe("comments", () => {
  it("a writer comments, replies, resolves, filters, jumps and deletes", async () => {
    const { page } = await openDocument("<p>The first claim needs a source.</p><p>Another sentence follows here.</p>");
    const panel = page.locator("[data-comments-panel]");
    await panel.getByText("Nothing to resolve").waitFor();
    await panel.getByText("No comments yet").waitFor();

    await comment(page, "Another sentence", "Is this needed?\nMaybe cut it.");
    await comment(page, "first claim", "<b>Cite</b> it");
    await expect.poll(async () => (await marked(page)).map((m) => m[1])).toEqual(["first claim", "Another sentence"]);
    const cards = panel.locator(".kcm-thread");
    await expect.poll(() => cards.count()).toBe(2);
    // Document order: the thread on the first paragraph comes first although made later.
    await expect.poll(() => cards.first().locator(".kcm-thread__body").textContent()).toBe("<b>Cite</b> it");
    await expect(cards.nth(1).locator(".kcm-thread__body").innerText()).resolves.toBe("Is this needed?\nMaybe cut it.");
    await expect(panel.locator(".kcm-thread b").count()).resolves.toBe(0);

    await cards.nth(1).getByRole("textbox", { name: "Reply…" }).fill("Agreed, cutting.");
    await cards.nth(1).getByRole("button", { name: "Reply" }).click();
    await expect.poll(() => cards.nth(1).locator(".kcm-thread__body").count()).toBe(2);
    await cards.nth(1).getByRole("button", { name: "Resolve" }).click();
    await panel.getByText("1 of 2 resolved").waitFor();
    await expect(cards.nth(1).getByRole("textbox", { name: "Reply…" }).count()).resolves.toBe(0);

    await panel.getByRole("button", { name: "Filter comments" }).click();
    await page.getByRole("menuitem", { name: "Resolved" }).click();
    await panel.getByText("1 of 2 comments").waitFor();
    await expect(cards.count()).resolves.toBe(1);

    await cards.first().locator(".kcm-thread__comments").click();
    await expect.poll(() => page.locator(".kestro-prose .kestro-hl-comment-active").textContent()).toBe("first claim");
    if (shots) await page.screenshot({ path: path.join(shots, "comments-panel.png") });

    await cards.first().getByRole("button", { name: "Delete thread" }).click();
    await expect.poll(async () => (await marked(page)).map((m) => m[1])).toEqual(["Another sentence"]);
    await panel.getByText("0 of 1 comments").waitFor();
    await panel.getByText("No comments match these filters").waitFor();
    await panel.getByRole("button", { name: "Reset filters" }).click();
    await expect.poll(() => cards.count()).toBe(1);
  });

  it("a create answer that arrives after the text was edited leaves the thread orphaned and unmarked", async () => {
    const { page } = await openDocument("<p>Alpha beta gamma.</p>");
    await control(e2e, "/__control/fail", { path: "/v1/documents/:id/comment-threads", method: "POST", count: 1, kind: "delay", delayMs: 1500 });
    await comment(page, "beta", "Held answer");
    await select(page, "beta");
    await page.keyboard.type("delta");
    const panel = page.locator("[data-comments-panel]");
    await panel.getByText("Original text deleted").waitFor();
    await expect(marked(page)).resolves.toEqual([]);
    await expect(page.locator(".kestro-prose").textContent()).resolves.toBe("Alpha delta gamma.");
  });

  it("deleting all commented text orphans its thread; with orphans filtered out it shows 1 of 2", async () => {
    const { page } = await openDocument("<p>Keep this part. Drop that part.</p>");
    await comment(page, "Keep this", "one");
    await expect.poll(async () => (await marked(page)).length).toBe(1);
    await comment(page, "Drop that part.", "two");
    await expect.poll(async () => (await marked(page)).length).toBe(2);
    await select(page, "Drop that part.");
    await page.keyboard.press("Backspace");
    const panel = page.locator("[data-comments-panel]");
    await panel.getByText("Original text deleted").waitFor();
    await panel.getByRole("button", { name: "Filter comments" }).click();
    await page.getByRole("menuitem", { name: "Orphaned" }).click();
    await panel.getByText("1 of 2 comments").waitFor();
    // Undo brings the text back, and with it the mark: the thread is pinned again.
    await page.locator(".kestro-prose").focus();
    await page.keyboard.press("Control+z");
    await panel.getByText("2 of 2 comments").waitFor();
  });
});
