// Inline suggestions as a writer meets them: grey text after a pause, Tab, Escape and
// Alt+Right; words typed in their native language offered in English on request; a
// suggestion that cites their library. The page's clock is held so "a pause" is exact.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, POLL, requestLog, seedUserSession, startE2E, storedDocument, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(async () => {
  await control(e2e, "/__control/reset", {});
  await control(e2e, "/__control/flags", { runtime: { autocompleteEnabled: true } });
});

/** A Spanish-speaking writer with suggestions on, at the end of the last paragraph of a fresh document. */
async function openDocument(paragraphs: string[]) {
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es", targetLanguage: "en", occupation: "student" });
  const seeded = (await (
    await control(e2e, "/__control/documents/seed", {
      email,
      documents: [{ title: "Remote work essay", content: paragraphs.map((p) => `<p>${p}</p>`).join("") }],
    })
  ).json()) as { documents: Array<{ id: string }> };
  const id = seeded.documents[0]!.id;
  const page = await (await e2e.newContext()).newPage();
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.addInitScript(() => {
    if (!localStorage.getItem("kestro-ui")) localStorage.setItem("kestro-ui", JSON.stringify({ state: { autocompleteEnabled: true }, version: 1 }));
  });
  await installSession(page, e2e.baseUrl, session);
  await page.clock.install();
  await page.goto(`${e2e.baseUrl}/documents/${id}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor();
  await page.locator(".kestro-prose p").last().click();
  await page.keyboard.press("End");
  // From here on, time moves only when the test says so.
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
  return { id, page };
}

const suggestionCalls = async () => (await requestLog(e2e)).filter((entry) => entry.path === "/v1/autocomplete" && entry.method === "POST");
const ghost = (page: Page) => page.locator("[data-kestro-ghost]");
/** The last paragraph as written, without the grey text shown inside it. */
const written = (page: Page) =>
  page.locator(".kestro-prose p").last().evaluate((paragraph) => {
    const copy = paragraph.cloneNode(true) as HTMLElement;
    copy.querySelectorAll("[data-kestro-ghost]").forEach((ghost) => ghost.remove());
    return copy.textContent;
  });

async function pause(page: Page, ms: number) {
  await page.clock.runFor(ms);
}

describe("suggestions while writing", () => {
  it("a space and 600 ms send one request; typing inside a word sends none; Tab takes the grey text", async () => {
    const { page } = await openDocument(["Remote teams meet less often than office teams.", "In this paper, we"]);
    await page.keyboard.type(" exam", { delay: 10 });
    await pause(page, 2_000);
    expect(await suggestionCalls()).toHaveLength(0);

    await page.keyboard.press("Backspace");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Backspace");
    await pause(page, 599);
    expect(await suggestionCalls()).toHaveLength(0);
    await pause(page, 1);
    await expect.poll(async () => (await suggestionCalls()).length, POLL).toBe(1);
    const [call] = await suggestionCalls();
    expect(call!.body).toMatchObject({ prefix: "Remote teams meet less often than office teams.\nIn this paper, we ", mode: "continue", cite: "library" });

    await expect.poll(() => ghost(page).textContent(), POLL).toBe("examine how these factors interact in practice.");
    if (shots) await page.screenshot({ path: path.join(shots, "autocomplete-ghost.png") });
    await page.keyboard.press("Tab");
    await expect.poll(() => written(page), POLL).toBe("In this paper, we examine how these factors interact in practice.");
    expect(await ghost(page).count()).toBe(0);
  });

  it("Escape sends the grey text away; Alt+Right takes one word at a time", async () => {
    const { page } = await openDocument(["Remote teams meet less often than office teams.", "In this paper, we"]);
    await page.keyboard.type(" ");
    await pause(page, 600);
    await expect.poll(() => ghost(page).textContent(), POLL).toBe("examine how these factors interact in practice.");
    await page.keyboard.press("Escape");
    expect(await ghost(page).count()).toBe(0);
    await expect.poll(() => written(page), POLL).toBe("In this paper, we ");

    await page.keyboard.type("x");
    await page.keyboard.press("Backspace");
    await pause(page, 600);
    await expect.poll(() => ghost(page).textContent(), POLL).toBe("examine how these factors interact in practice.");
    await page.keyboard.press("Alt+ArrowRight");
    await expect.poll(() => written(page), POLL).toBe("In this paper, we examine ");
    await expect.poll(() => ghost(page).textContent(), POLL).toBe("how these factors interact in practice.");
  });

  it("an answer that arrives after the writer moved the caret never shows", async () => {
    const { page } = await openDocument(["Remote teams meet less often than office teams.", "In this paper, we"]);
    await control(e2e, "/__control/fail", { path: "/v1/autocomplete", kind: "delay", delayMs: 1_500 });
    await page.keyboard.type(" ");
    await pause(page, 600);
    await expect.poll(async () => (await suggestionCalls()).length, POLL).toBe(1);
    await page.keyboard.press("ArrowLeft");
    await new Promise((resolve) => setTimeout(resolve, 2_000));
    await pause(page, 50);
    expect(await ghost(page).count()).toBe(0);
  });
});

describe("treat as my language", () => {
  it("inside an open quotation it explains why there is nothing to suggest", async () => {
    const { page } = await openDocument(["Remote teams meet less often than office teams.", "She wrote in her diary: “los resultados son muy buenos"]);
    await page.keyboard.press("Control+Shift+1");
    await pause(page, 50);
    await expect.poll(() => page.getByText("The cursor is inside a quotation.", { exact: false }).count(), POLL).toBe(1);
    expect(await suggestionCalls()).toHaveLength(0);
  });

  it("offers the Spanish words before the caret in English: the run is marked and Tab replaces it", async () => {
    const { page } = await openDocument(["Remote teams meet less often than office teams.", "In this paper, the results were muy buenos"]);
    await page.keyboard.press("Control+Shift+1");
    await pause(page, 50);
    await expect.poll(() => page.locator(".kestro-ghost-replaced").textContent(), POLL).toBe("muy buenos");
    expect(await ghost(page).textContent()).toBe("very good, which matters for how we read the results.");
    const [call] = await suggestionCalls();
    expect(call!.body).toMatchObject({ mode: "bilingual", fragment: "muy buenos", fragmentLanguage: "es", fragmentConfidence: 1, fragmentEvidence: ["explicit"] });
    if (shots) await page.screenshot({ path: path.join(shots, "autocomplete-treat-as-my-language.png") });
    await page.keyboard.press("Tab");
    await expect.poll(() => written(page), POLL).toBe("In this paper, the results were very good, which matters for how we read the results.");
    expect(await page.locator(".kestro-ghost-replaced").count()).toBe(0);
  });

  it("a 400 on the native-language fields is retried once without them", async () => {
    const { page } = await openDocument(["Remote teams meet less often than office teams.", "In this paper, the results were muy buenos"]);
    await control(e2e, "/__control/autocomplete", { rejectFragmentFields: true });
    await page.keyboard.press("Control+Shift+1");
    await pause(page, 50);
    await expect.poll(async () => (await suggestionCalls()).length, POLL).toBe(2);
    const [first, second] = await suggestionCalls();
    expect(first!.status).toBe(400);
    expect(first!.body).toMatchObject({ mode: "bilingual", fragment: "muy buenos", fragmentLanguage: "es" });
    expect(second!.body).toMatchObject({ mode: "bilingual", fragment: "muy buenos" });
    expect(second!.body).not.toHaveProperty("fragmentLanguage");
    expect(second!.body).not.toHaveProperty("fragmentEvidence");
  });
});

describe("suggestions that cite the writer's library", () => {
  const opening = ["Peer feedback changes how students revise their drafts.", "In this paper, we"];
  const cites = (page: Page) => page.locator(".kestro-prose [data-kestro-citation]");

  it("an accepted cite becomes a resolved citation of the library source", async () => {
    const { id, page } = await openDocument(opening);
    await page.keyboard.type(" ");
    await pause(page, 600);
    await expect.poll(() => ghost(page).textContent(), POLL).toBe("examine how these factors interact in practice (Hyland & Hyland, 2019).");
    expect(await page.locator(".kestro-ghost-cite").getAttribute("title")).toBe("Peer feedback in multilingual writing classrooms, p. 4");
    await page.keyboard.press("Tab");
    await pause(page, 50);
    await expect.poll(async () => (await requestLog(e2e)).filter((entry) => entry.path === "/v1/research/sources/src-feedback/cite").length, POLL).toBe(1);
    await expect.poll(() => cites(page).first().getAttribute("data-kestro-citation"), POLL).not.toMatch(/^ac-pending-/);
    expect(await cites(page).count()).toBe(1);
    expect(await written(page)).toMatch(/^In this paper, we examine how these factors interact in practice \(Hyland/);
    await pause(page, 3_000);
    await expect.poll(async () => (await storedDocument(e2e, id)).document.content, POLL).toMatch(/data-kestro-citation="(?!ac-pending-)[^"]+"/);
    if (shots) await page.screenshot({ path: path.join(shots, "autocomplete-cited.png") });
  });

  it("a cite that fails goes with its space and one notice; undo then redo bring back no placeholder", async () => {
    const { page } = await openDocument(opening);
    await control(e2e, "/__control/fail", { path: "/v1/research/sources/:id/cite", kind: "status", status: 503 });
    await page.keyboard.type(" ");
    await pause(page, 600);
    await expect.poll(() => ghost(page).count(), POLL).toBe(1);
    await page.keyboard.press("Tab");
    await pause(page, 50);
    await expect.poll(() => written(page), POLL).toBe("In this paper, we examine how these factors interact in practice.");
    expect(await cites(page).count()).toBe(0);
    await expect.poll(() => page.getByText("Could not cite this source", { exact: false }).count(), POLL).toBe(1);

    await page.keyboard.press("Control+z");
    await pause(page, 50);
    await expect.poll(() => written(page), POLL).toBe("In this paper, we ");
    await page.keyboard.press("Control+Shift+z");
    await pause(page, 50);
    await expect.poll(() => written(page), POLL).toBe("In this paper, we examine how these factors interact in practice.");
    expect(await page.locator('.kestro-prose [data-kestro-citation^="ac-pending-"]').count()).toBe(0);
  });
});
