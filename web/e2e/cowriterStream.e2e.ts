// The assistant's run client in Chromium, driven from the chat panel against the
// stand-in's scripted streams: every framing renders the same text, a stall re-attaches
// from the last event id and three stalls in a row are reported, a reload during a run
// re-attaches and continues, and a batch for a document opened later is applied once.
// Stalls are reached by moving the page's clock past the stream's idle limit.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, POLL, requestLog, seedUserSession, startE2E, type E2E } from "./harness.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => e2e.standIn.reset());

const script = (...scripts: unknown[]) => control(e2e, "/__control/assistant/script", { scripts });

async function writerWith(titles: string[]) {
  const { email, session } = await seedUserSession(e2e.baseUrl);
  const seeded = (await (
    await control(e2e, "/__control/documents/seed", { email, documents: titles.map((title) => ({ title, content: `<p>The first sentence of ${title}.</p>` })) })
  ).json()) as { documents: Array<{ id: string }> };
  return { session, ids: seeded.documents.map((d) => d.id) };
}

async function openChat(session: string, documentId: string, options: { clock?: boolean } = {}): Promise<Page> {
  const page = await e2e.newPage();
  if (options.clock) await page.clock.install();
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents/${documentId}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor();
  await page.keyboard.press("Control+Shift+A");
  await page.getByTestId("cowriter-panel").waitFor();
  return page;
}

const thread = (page: Page) => page.getByTestId("cowriter-panel").locator(".cw-thread");

async function send(page: Page, text: string): Promise<void> {
  const field = page.getByTestId("cowriter-panel").getByRole("textbox", { name: "Message" });
  await field.fill(text);
  await field.press("Enter");
}

const idle = (page: Page) => page.getByTestId("cowriter-panel").getByRole("button", { name: "Send" }).waitFor();
const TEXT = ["Naïve ", "café — ", "日本語 ", "😀 done."];
const deltas = TEXT.map((text) => ({ event: { type: "text_delta", text } }));

describe("assistant event stream", () => {
  it("renders the same text for every framing", async () => {
    const { session, ids } = await writerWith(["Essay"]);
    const page = await openChat(session, ids[0]!);
    const framings = [{}, { crlf: true, multiLineData: true }, { splitUtf8: true }, { junkFrames: true, heartbeats: true }, { unterminatedLast: true, crlf: true }];
    for (const [i, framing] of framings.entries()) {
      await script({ framing, steps: deltas });
      await send(page, `Say it ${i}`);
      await expect.poll(() => thread(page).locator(".cw-msg--assistant").count(), POLL).toBe(i + 1);
      await idle(page);
      expect(await thread(page).locator(".cw-msg--assistant").nth(i).innerText(), JSON.stringify(framing)).toBe(TEXT.join(""));
      expect(await page.getByTestId("cowriter-panel").getByRole("alert").count()).toBe(0);
    }
    await page.screenshot({ path: "e2e/artifacts/cowriter-framing.png" });
  });

  it("re-attaches from the last event after a stall, and reports three stalls in a row", async () => {
    const { session, ids } = await writerWith(["Essay"]);
    const page = await openChat(session, ids[0]!, { clock: true });
    await script({ steps: [{ event: { type: "text_delta", text: "Part one. " } }, { stall: true }, { event: { type: "text_delta", text: "Part two." } }] });
    await send(page, "Go");
    await thread(page).getByText("Part one.").first().waitFor();
    await page.clock.fastForward(61_000);
    await thread(page).locator(".cw-msg--assistant").filter({ hasText: "Part one. Part two." }).waitFor();
    expect(await page.getByTestId("cowriter-panel").getByRole("alert").count()).toBe(0);
    const streams = (await requestLog(e2e)).filter((e) => e.path.startsWith("/v1/cowriter/runs/") && e.path.endsWith("/stream"));
    expect(streams.map((e) => e.query)).toEqual(["?lastEventId=0"]);

    const stall = { stall: true };
    await script({ steps: [{ event: { type: "text_delta", text: "A" } }, stall, stall, stall, stall, { event: { type: "text_delta", text: "never" } }] });
    await send(page, "Again");
    const alert = page.getByTestId("cowriter-panel").getByRole("alert");
    for (let i = 0; i < 4 && (await alert.count()) === 0; i++) {
      await page.waitForTimeout(300);
      await page.clock.fastForward(61_000);
    }
    await alert.waitFor();
    expect(await alert.textContent()).toBe("The assistant stopped responding for 60 seconds. Check your connection and send the message again.");
    expect(await alert.getAttribute("data-error-code")).toBe("stream_stalled");
    const reads = (await requestLog(e2e)).filter((e) => e.path.startsWith("/v1/cowriter/runs/") && e.path.endsWith("/stream")).slice(1);
    // The first re-attach reads the whole run; later ones go on from the last id seen.
    expect(reads.map((e) => e.query)).toEqual(["?lastEventId=0", "?lastEventId=2", "?lastEventId=2"]);
    await page.screenshot({ path: "e2e/artifacts/cowriter-stalled.png" });
  });

  it("re-attaches after a reload during a run and continues it", async () => {
    const { session, ids } = await writerWith(["Essay"]);
    const page = await openChat(session, ids[0]!);
    await script({ steps: [{ event: { type: "text_delta", text: "Before reload. " } }, { gate: true }, { event: { type: "text_delta", text: "After reload." } }] });
    await send(page, "Long answer");
    await thread(page).getByText("Before reload.").first().waitFor();
    await page.reload();
    await page.locator(".kestro-prose[contenteditable=true]").waitFor();
    await page.keyboard.press("Control+Shift+A");
    await thread(page).getByText("Before reload.").first().waitFor();
    await control(e2e, "/__control/assistant/release", {});
    await thread(page).locator(".cw-msg--assistant").filter({ hasText: "Before reload. After reload." }).waitFor();
    await idle(page);
  });

  it("applies a batch for a document opened later once", async () => {
    const { session, ids } = await writerWith(["Essay", "Report"]);
    const [essay, report] = ids as [string, string];
    const batchRun = {
      steps: [
        { event: { type: "text_delta", text: "Proposed one edit." } },
        { event: { type: "edit", edit: { id: "e1", kind: "insert", at: 0, text: "Firstly, ", anchorHint: "", offsetBasis: "markdown" } } },
        { event: { type: "edit_batch_done", batchId: "batch-1", documentRevision: 1, summary: "Add an opener", documentId: report } },
      ],
    };
    await script(batchRun, batchRun);
    const page = await openChat(session, essay);
    await send(page, "Improve the other document's opening");
    await thread(page).locator(".cw-msg--assistant").filter({ hasText: "Proposed one edit." }).waitFor();
    // The same batch delivered again is not held a second time.
    await send(page, "Again");
    await expect.poll(() => thread(page).locator(".cw-msg--assistant").count(), POLL).toBe(2);
    await idle(page);
    expect(await page.locator(".kestro-prose .cw-added").count()).toBe(0);

    // Opened inside the app (the held batch lives in the page), the other document shows the edit once.
    await page.evaluate((id) => {
      window.history.pushState({}, "", `/documents/${id}`);
      window.dispatchEvent(new PopStateEvent("popstate"));
    }, report);
    await page.locator(".kestro-prose .cw-added").first().waitFor();
    expect(await page.locator(".kestro-prose .cw-added").count()).toBe(1);
    expect(await page.locator(".kestro-prose .cw-added").textContent()).toBe("Firstly, ");
  });
});
