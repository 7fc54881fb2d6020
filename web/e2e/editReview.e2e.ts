// Reviewing assistant edits in the bar, in Chromium: a writer sends "/edit" from the
// assistant panel beside the document, reviews the batch one edit at a time and then all at once, switches
// auto-accept on so the next batch lands after the countdown, and pauses a third one.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { POLL, control, openSeededDocument, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

const TEXT = "<p>The results were good. We think they matter a lot. More work is needed here. A fourth sentence stays.</p>";

const panel = (page: Page) => page.getByTestId("cowriter-panel");

async function openLab() {
  const opened = await openSeededDocument(e2e, TEXT);
  await opened.page.setViewportSize({ width: 1680, height: 900 });
  await opened.page.locator(".kestro-prose[contenteditable=true]").waitFor();
  await opened.page.keyboard.press("Control+Shift+A");
  await panel(opened.page).waitFor();
  return opened;
}

async function sendEdit(page: Page) {
  await panel(page).getByRole("textbox", { name: "Message" }).fill("/edit");
  await panel(page).getByRole("button", { name: "Send" }).click();
}

const prose = (page: Page) => page.locator(".kestro-prose");
const bar = (page: Page) => page.getByRole("toolbar", { name: "AI edit batch controls" });

describe("the edit review bar", () => {
  it("reviews a batch one by one, then all at once, and offers the grammar check once", async () => {
    const { page } = await openLab();
    await sendEdit(page);
    await bar(page).getByRole("button", { name: "3 edits pending" }).waitFor();
    await prose(page).locator(".cw-removed").first().waitFor();
    // Auto-accept is off for a new writer: no countdown, the button offers to resume.
    await expect(bar(page).getByRole("timer").count()).resolves.toBe(0);
    await expect(bar(page).getByRole("button", { name: "Resume auto-accept" }).getAttribute("aria-pressed")).resolves.toBe("true");
    if (shots) await page.screenshot({ path: path.join(shots, "review-bar-pending.png") });

    // The popover beside an edit: pointing at it.
    await prose(page).locator(".cw-removed").first().hover();
    const popover = page.getByRole("group", { name: "Review individual edits" });
    await popover.getByText("Sentence 1: a clearer lead-in").waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "review-bar-popover.png") });
    await popover.getByRole("button", { name: "Reject edit 1" }).click();
    await bar(page).getByRole("button", { name: "2 edits pending" }).waitFor();

    await bar(page).getByRole("button", { name: "2 edits pending" }).click();
    const list = page.locator(".cw-review__list");
    await expect(list.locator("li").count()).resolves.toBe(2);
    await list.getByRole("button", { name: "Accept edit 1" }).click();
    await expect.poll(() => prose(page).textContent()).toContain("In short, we think they matter a lot.");
    await bar(page).getByRole("button", { name: "1 edit pending" }).waitFor();
    await bar(page).getByRole("button", { name: "Accept all edits" }).click();
    await expect.poll(() => bar(page).count()).toBe(0);
    await expect(prose(page).textContent()).resolves.toBe(
      "The results were good. In short, we think they matter a lot. In short, more work is needed here. A fourth sentence stays.",
    );
    const toast = page.getByText("Edits applied. Check your grammar next?");
    await toast.waitFor();
    await expect.poll(async () => ((await (await control(e2e, "/__control/checklist/reports")).json()) as { data: Array<{ body: unknown }> }).data.map((r) => r.body)).toEqual([
      { action: "cowriter_edit_applied", editCount: 1 },
      { action: "cowriter_edit_applied", editCount: 1 },
    ]);
    await page.getByRole("button", { name: "Check grammar" }).click();
    await page.locator("[data-grammar-panel]").waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "review-bar-grammar-next.png") });
    await page.keyboard.press("Control+Shift+A");
    await panel(page).waitFor();

    // Another batch is reported as well (the offer itself comes once per document).
    await sendEdit(page);
    await bar(page).getByRole("button", { name: "Accept all edits" }).click();
    await expect.poll(() => bar(page).count()).toBe(0);
    await expect
      .poll(async () => ((await (await control(e2e, "/__control/checklist/reports")).json()) as { data: Array<{ body: unknown }> }).data.at(-1)?.body)
      .toEqual({ action: "cowriter_edit_applied", editCount: 3 });
  });

  it("auto-accepts a batch after the countdown and pauses another", async () => {
    const { page } = await openLab();
    await sendEdit(page);
    await bar(page).getByRole("button", { name: "Resume auto-accept" }).click();
    await bar(page).getByRole("timer").filter({ hasText: /auto-accept in [45]s/ }).waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "review-bar-countdown.png") });
    await expect.poll(() => bar(page).count(), { timeout: 10_000 }).toBe(0);
    await expect(prose(page).textContent()).resolves.toContain("In short, the results were good.");
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem("kestro-cowriter")!).state.autoAccept)).toBe("on");

    // The next batch counts down by itself; pausing stops it and switches auto-accept off.
    await sendEdit(page);
    await bar(page).getByRole("timer").waitFor();
    await bar(page).getByRole("button", { name: "Pause auto-accept" }).click();
    await expect(bar(page).getByRole("timer").count()).resolves.toBe(0);
    await page.waitForTimeout(6000);
    await expect(bar(page).getByRole("button", { name: "3 edits pending" }).count()).resolves.toBe(1);
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem("kestro-cowriter")!).state.autoAccept)).toBe("off");
    await bar(page).getByRole("button", { name: "Reject all edits" }).click();
    await expect.poll(() => bar(page).count()).toBe(0);
  });

  it("stays in the visible part of the page beside the translate panel, at 1280 and at 1000 px", async () => {
    const { page } = await openSeededDocument(e2e, TEXT, "Essay", { width: 1280, height: 800 });
    await page.keyboard.press("Control+Shift+A");
    await panel(page).waitFor();
    await sendEdit(page);
    await bar(page).getByRole("button", { name: "3 edits pending" }).waitFor();
    await page.locator(".kl-rail").getByRole("button", { name: "Translate" }).click();
    await page.locator("[data-translate-panel]").waitFor();

    const acceptAll = bar(page).getByRole("button", { name: "Accept all edits" });
    for (const width of [1280, 1000]) {
      await page.setViewportSize({ width, height: 800 });
      // What the writer would press: the button itself is the topmost thing at its centre, and
      // it sits left of the panel, inside the page.
      await expect
        .poll(
          () =>
            acceptAll.evaluate((button) => {
              const box = button.getBoundingClientRect();
              const panelBox = document.querySelector("[data-translate-panel]")!.closest(".kl-overlay-panel, .kl-right-panel")!.getBoundingClientRect();
              const page = document.querySelector(".kc-body")!.getBoundingClientRect();
              const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
              return { reachable: button.contains(hit), clearOfPanel: box.right <= panelBox.left, insidePage: box.left >= page.left && box.bottom <= page.bottom };
            }),
          POLL,
        )
        .toEqual({ reachable: true, clearOfPanel: true, insidePage: true });
      if (shots) await page.screenshot({ path: path.join(shots, `review-bar-beside-translate-${width}.png`) });
    }
    await acceptAll.click();
    await expect.poll(() => bar(page).count()).toBe(0);
    await expect(prose(page).textContent()).resolves.toContain("In short, the results were good.");
  });
});
