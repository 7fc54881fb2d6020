// The assistant's run client in Chromium against the stand-in's scripted streams:
// every framing renders the same text, a stall re-attaches from the last event id and
// three stalls in a row are reported, a reload during a run re-attaches and continues,
// and a batch for a document opened later is applied once. The lab page shortens the
// idle limit through "?stallMs=" so stalls take under a second.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { requestLog, startE2E, type E2E } from "./harness.ts";
import { ANON_KEY, DEMO_USER } from "../../stand-in/src/areas/identity.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => e2e.standIn.reset());

const post = (path: string, body: unknown, token?: string) =>
  fetch(e2e.baseUrl + path, {
    method: "POST",
    headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });

const script = (...scripts: unknown[]) => post("/__control/assistant/script", { scripts });


/** A page signed in as the demo user: the identity session stored as an earlier visit left it. */
async function signedInPage(): Promise<{ page: Page; token: string }> {
  const res = await fetch(e2e.baseUrl + "/auth/v1/token?grant_type=password", {
    method: "POST",
    headers: { "content-type": "application/json", apikey: ANON_KEY },
    body: JSON.stringify({ email: DEMO_USER.email, password: DEMO_USER.password }),
  });
  const session = (await res.json()) as { access_token: string };
  const context = await e2e.newContext();
  await context.addInitScript(
    ([key, value]) => {
      if (!localStorage.getItem(key)) localStorage.setItem(key, value);
    },
    ["sb-127-auth-token", JSON.stringify(session)] as const,
  );
  return { page: await context.newPage(), token: session.access_token };
}

const answer = (page: Page) => page.getByTestId("assistant-answer");
const ready = (page: Page) => page.getByRole("status").filter({ hasText: "Ready" }).waitFor();

async function send(page: Page, text: string): Promise<void> {
  await page.getByLabel("Message").fill(text);
  await page.getByRole("button", { name: "Send" }).click();
}

const TEXT = ["Naïve ", "café — ", "日本語 ", "😀 done."];
const deltas = TEXT.map((text) => ({ event: { type: "text_delta", text } }));

describe("assistant event stream", () => {
  it("renders the same text for every framing", async () => {
    const { page } = await signedInPage();
    await page.goto(e2e.baseUrl + "/assistant-lab");
    const framings = [
      {},
      { crlf: true, multiLineData: true },
      { splitUtf8: true },
      { junkFrames: true, heartbeats: true },
      { unterminatedLast: true, crlf: true },
    ];
    for (const framing of framings) {
      await script({ framing, steps: deltas });
      await send(page, "Say it");
      await ready(page);
      expect(await answer(page).textContent(), JSON.stringify(framing)).toBe(TEXT.join(""));
      await expect(page.getByRole("alert").count()).resolves.toBe(0);
    }
    await page.screenshot({ path: "e2e/artifacts/assistant-lab-framing.png" });
  });

  it("re-attaches from the last event after a stall, and reports three stalls in a row", async () => {
    const { page } = await signedInPage();
    await page.goto(e2e.baseUrl + "/assistant-lab?stallMs=700");
    await script({ steps: [{ event: { type: "text_delta", text: "Part one. " } }, { stall: true }, { event: { type: "text_delta", text: "Part two." } }] });
    await send(page, "Go");
    await answer(page).filter({ hasText: "Part one. Part two." }).waitFor();
    await ready(page);
    await expect(page.getByRole("alert").count()).resolves.toBe(0);
    const streams = (await requestLog(e2e)).filter((e) => e.path.endsWith("/stream"));
    expect(streams.map((e) => e.query)).toEqual(["?lastEventId=0"]);

    const stall = { stall: true };
    await script({ steps: [{ event: { type: "text_delta", text: "A" } }, stall, stall, stall, stall, { event: { type: "text_delta", text: "never" } }] });
    await send(page, "Again");
    const alert = page.getByRole("alert");
    await alert.waitFor({ timeout: 15_000 });
    expect(await alert.textContent()).toBe(
      "The assistant stopped responding for 1 seconds. Check your connection and send the message again.",
    );
    expect(await alert.getAttribute("data-error-code")).toBe("stream_stalled");
    expect(await answer(page).textContent()).toBe("A");
    const reads = (await requestLog(e2e)).filter((e) => e.path.endsWith("/stream")).slice(1);
    // The first re-attach reads the whole run; later ones go on from the last id seen.
    expect(reads.map((e) => e.query)).toEqual(["?lastEventId=0", "?lastEventId=2", "?lastEventId=2"]);
    await page.screenshot({ path: "e2e/artifacts/assistant-lab-stalled.png" });
  });

  it("re-attaches after a reload during a run and continues it", async () => {
    const { page } = await signedInPage();
    await page.goto(e2e.baseUrl + "/assistant-lab");
    await script({
      steps: [{ event: { type: "text_delta", text: "Before reload. " } }, { gate: true }, { event: { type: "text_delta", text: "After reload." } }],
    });
    await send(page, "Long answer");
    await answer(page).filter({ hasText: "Before reload." }).waitFor();
    await page.reload();
    await answer(page).filter({ hasText: "Before reload." }).waitFor();
    await post("/__control/assistant/release", {});
    await answer(page).filter({ hasText: "Before reload. After reload." }).waitFor();
    await ready(page);
  });

  it("applies a batch for a document opened later once", async () => {
    const { page, token } = await signedInPage();
    const created = (await (await post("/v1/documents", { title: "Essay", content: "<p>The first sentence.</p>" }, token)).json()) as {
      data: { id: string };
    };
    const documentId = created.data.id;
    const batchRun = {
      steps: [
        { event: { type: "text_delta", text: "Proposed one edit." } },
        { event: { type: "edit", edit: { id: "e1", kind: "insert", at: 0, text: "Firstly, ", anchorHint: "", offsetBasis: "markdown" } } },
        { event: { type: "edit_batch_done", batchId: "batch-1", documentRevision: 1, summary: "Add an opener", documentId } },
      ],
    };
    await script(batchRun, batchRun);
    await page.goto(`${e2e.baseUrl}/assistant-lab?documentId=${encodeURIComponent(documentId)}`);
    await send(page, "Improve the opening");
    await page.getByTestId("held-batches").filter({ hasText: "1" }).waitFor();
    await ready(page);
    // The same batch delivered again is not held a second time.
    await send(page, "Again");
    await answer(page).filter({ hasText: "Proposed one edit." }).waitFor();
    await ready(page);
    expect(await page.getByTestId("held-batches").textContent()).toBe("Edits waiting for their document: 1");

    await page.getByRole("button", { name: "Open the document" }).click();
    await page.locator(".cw-added").first().waitFor();
    await expect(page.locator(".cw-added").count()).resolves.toBe(1);
    expect(await page.locator(".cw-added").textContent()).toBe("Firstly, ");
    await expect(page.getByTestId("held-batches").count()).resolves.toBe(0);
    await page.screenshot({ path: "e2e/artifacts/assistant-lab-batch.png" });
  });
});
