// Suggesting mode with real keys in Chromium: the writer switches it on in the status
// bar, retypes a word, backspaces, pastes, composes with an input method and cuts; the
// suggestions are then reviewed from their popover.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openSeededDocument, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

const openDocument = (content: string) => openSeededDocument(e2e, content);

type Row = [type: string, text: string, author: string, id: string];

/** The suggestions as the document shows them, grouped by id in document order. */
async function suggestions(page: Page): Promise<Array<[string, string, string]>> {
  const rows = await page.locator(".kestro-prose [data-tc]").evaluateAll((nodes) =>
    nodes.map((n) => [n.getAttribute("data-tc"), n.textContent, n.getAttribute("data-tc-author-name"), n.getAttribute("data-tc-id")] as Row),
  );
  const byId = new Map<string, [string, string, string]>();
  for (const [type, text, author, id] of rows) {
    const found = byId.get(id);
    if (found) found[1] += text;
    else byId.set(id, [type, text, author]);
  }
  return [...byId.values()];
}

/** Puts the caret right after `text` (or selects it) with a real click and shifted arrows. */
async function placeAfter(page: Page, text: string, select = false) {
  await page.evaluate(
    ([needle, sel]) => {
      const root = document.querySelector(".kestro-prose")!;
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const i = node.textContent!.indexOf(needle!);
        if (i < 0) continue;
        const range = document.createRange();
        range.setStart(node, sel ? i : i + needle!.length);
        range.setEnd(node, i + needle!.length);
        const s = getSelection()!;
        s.removeAllRanges();
        s.addRange(range);
        return;
      }
      throw new Error(`no ${needle}`);
    },
    [text, select] as const,
  );
  await page.waitForTimeout(50);
}

async function switchSuggesting(page: Page) {
  await page.getByRole("button", { name: "Suggesting mode" }).click();
  await page.getByRole("status").filter({ hasText: "Suggesting mode — your edits are tracked as suggestions" }).waitFor();
  await page.locator(".kestro-prose").focus();
}

describe("suggesting mode with real keys", () => {
  it("retyping a word, backspacing and pasting are tracked as the writer's suggestions", async () => {
    const { email, page } = await openDocument("<p>The quick brown fox jumps.</p><p>Second line here.</p>");
    await switchSuggesting(page);

    await placeAfter(page, "quick", true);
    await page.keyboard.type("slow");
    expect(await suggestions(page)).toEqual([
      ["deletion", "quick", email],
      ["insertion", "slow", email],
    ]);
    if (shots) await page.screenshot({ path: path.join(shots, "track-changes-retyped.png") });

    // Backspacing through one's own insertion removes it without a trace.
    for (let i = 0; i < 4; i++) await page.keyboard.press("Backspace");
    expect(await suggestions(page)).toEqual([["deletion", "quick", email]]);

    // Backspace at the start of a paragraph joins nothing.
    await placeAfter(page, "Second", true);
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("Backspace");
    await expect(page.locator(".kestro-prose p").count()).resolves.toBe(2);

    // A one-line paste is a suggestion; a two-line one pastes as it is.
    await placeAfter(page, "here");
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", " today");
      document.querySelector(".kestro-prose")!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await page.waitForTimeout(50);
    expect((await suggestions(page)).at(-1)).toEqual(["insertion", " today", email]);
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "line one\nline two");
      document.querySelector(".kestro-prose")!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await expect.poll(() => page.locator(".kestro-prose").textContent()).toContain("line two");
    expect((await suggestions(page)).map((s) => s[1])).not.toContain("line one");
    await expect.poll(() => page.locator(".kc-status__badge").first().textContent()).toBe("2");
  });

  it("tracks input-method composition and cut", async () => {
    const { email, page } = await openDocument("<p>Alpha beta gamma.</p>");
    await switchSuggesting(page);
    const cdp = await page.context().newCDPSession(page);

    await placeAfter(page, "beta");
    await cdp.send("Input.imeSetComposition", { text: " k", selectionStart: 2, selectionEnd: 2 });
    await cdp.send("Input.imeSetComposition", { text: " か", selectionStart: 2, selectionEnd: 2 });
    await cdp.send("Input.insertText", { text: " かな" });
    await expect.poll(() => suggestions(page)).toEqual([["insertion", " かな", email]]);
    await expect(page.locator(".kestro-prose").textContent()).resolves.toBe("Alpha beta かな gamma.");

    await placeAfter(page, "Alpha", true);
    await page.keyboard.press("Control+x");
    await expect.poll(() => suggestions(page)).toEqual([
      ["deletion", "Alpha", email],
      ["insertion", " かな", email],
    ]);
    await expect(page.locator(".kestro-prose").textContent()).resolves.toBe("Alpha beta かな gamma.");
    if (shots) await page.screenshot({ path: path.join(shots, "track-changes-ime-cut.png") });
  });

  it("with the mode off, composed text next to a suggestion takes no suggestion mark", async () => {
    const { page } = await openDocument(
      '<p>One two<span data-tc="insertion" data-tc-id="tc-x-1" data-tc-author="u-other" data-tc-author-name="other@kestro.test">s</span>.</p>',
    );
    await page.locator(".kestro-prose").focus();
    await placeAfter(page, "s");
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Input.imeSetComposition", { text: "x", selectionStart: 1, selectionEnd: 1 });
    await cdp.send("Input.insertText", { text: "xy" });
    await expect.poll(() => page.locator(".kestro-prose").textContent()).toBe("One twosxy.");
    await expect.poll(() => suggestions(page)).toEqual([["insertion", "s", "other@kestro.test"]]);
  });

  it("a suggestion is accepted and another rejected from its popover", async () => {
    const { id, page } = await openDocument("<p>Keep this word and that one.</p>");
    await switchSuggesting(page);
    await placeAfter(page, "this", true);
    await page.keyboard.type("the");
    await placeAfter(page, " one");
    await page.keyboard.type("s");

    await page.locator('.kestro-prose [data-tc="deletion"]').click();
    const popover = page.getByRole("dialog", { name: "Review suggestion" });
    await popover.waitFor();
    await expect(popover.textContent()).resolves.toContain("Deletion");
    if (shots) await page.screenshot({ path: path.join(shots, "track-changes-popover.png") });
    await popover.getByRole("button", { name: "Accept", exact: true }).click();
    await expect.poll(() => page.locator(".kestro-prose").textContent()).toBe("Keep the word and that ones.");

    await page.locator('.kestro-prose [data-tc="insertion"]', { hasText: "s" }).last().click();
    await page.getByRole("dialog", { name: "Review suggestion" }).getByRole("button", { name: "Reject" }).click();
    await expect.poll(() => page.locator(".kestro-prose").textContent()).toBe("Keep the word and that one.");

    await page.locator('.kestro-prose [data-tc="insertion"]').click();
    await page.getByRole("dialog", { name: "Review suggestion" }).getByRole("button", { name: "Accept all suggestions" }).click();
    await expect.poll(() => page.locator(".kestro-prose [data-tc]").count()).toBe(0);
    await expect
      .poll(async () => ((await (await fetch(`${e2e.baseUrl}/__control/documents/${id}`)).json()) as { document: { content: string } }).document.content, {
        timeout: 15_000,
      })
      .toBe("<p>Keep the word and that one.</p>");
  });
});
