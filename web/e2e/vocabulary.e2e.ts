// The vocabulary trainer as a writer meets it: Learn on a selected word (with Undo),
// then the deck at /vocabulary and a typed review that ends with its summary; the due
// badge of a long backlog and a bulk removal that asks first.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { control, installSession, POLL, requestLog, seedUserSession, selectProseText, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(async () => {
  await control(e2e, "/__control/reset", {});
  await control(e2e, "/__control/flags", { modules: { vocabulary: "on" }, runtime: { typedRecallEnabled: true } });
});

async function signedIn() {
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es", targetLanguage: "en", occupation: "student" });
  const page = await (await e2e.newContext()).newPage();
  await page.setViewportSize({ width: 1500, height: 900 });
  await installSession(page, e2e.baseUrl, session);
  return { email, page };
}

const calls = async (method: string, prefix: string) =>
  (await requestLog(e2e)).filter((e) => e.method === method && e.path.startsWith(prefix));

describe("vocabulary", () => {
  it("Learn on a selected word adds it to practice, and Undo takes it out again", async () => {
    const { email, page } = await signedIn();
    const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Essay", content: "<p>The hypothesis holds for outliers.</p>" }] })).json()) as {
      documents: Array<{ id: string }>;
    };
    await page.goto(`${e2e.baseUrl}/documents/${seeded.documents[0]!.id}`);
    const prose = page.locator(".kestro-prose[contenteditable=true]");
    await prose.waitFor(POLL);
    await prose.click();
    await selectProseText(page, "hypothesis");
    await prose.getByText("hypothesis", { exact: false }).click({ button: "right", position: { x: 60, y: 8 } });
    await page.getByRole("menuitem", { name: "Learn" }).click();
    const toast = page.getByText("Added to practice: hypothesis");
    await toast.waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "vocabulary-learn.png") });
    const [save] = await calls("POST", "/v1/me/vocab/save");
    expect(save!.body).toMatchObject({ sourceText: "hypothesis", sourceLang: "en", targetLang: "es", origin: "editor_learn", mode: "word", recallTarget: "hypothesis" });
    expect((save!.body as { contextText: string }).contextText).toBe("The hypothesis holds for outliers.");

    await page.getByRole("button", { name: "Undo" }).click();
    await expect.poll(async () => (await calls("DELETE", "/v1/me/vocab/")).length, POLL).toBe(1);
  });

  it("lists the seeded words; a typed review with a card not due, exact, close, missed and self-checked ends with its summary", async () => {
    const { email, page } = await signedIn();
    await control(e2e, "/__control/vocabulary", { email, seed: true });
    // The first card's answer comes back "not due": the session moves on without counting it.
    await control(e2e, "/__control/fail", {
      path: "/v1/me/vocab/:id/recall",
      method: "POST",
      count: 1,
      kind: "status",
      status: 409,
      body: { error: { code: "RECALL_NOT_DUE", message: "Not due" } },
    });
    await page.goto(`${e2e.baseUrl}/vocabulary`);
    for (const word of ["robust", "hypothesis", "data set", "caveat", "ubiquitous"]) await page.getByRole("button", { name: word, exact: true }).waitFor(POLL);
    await expect(page.locator(".kv-list tbody tr").count()).resolves.toBe(12);
    if (shots) await page.screenshot({ path: path.join(shots, "vocabulary-page.png") });

    await page.getByRole("button", { name: "Review 5 words" }).click();
    const field = page.getByPlaceholder("Type and press Enter");
    // underpin: the server says it is not due yet.
    await page.getByText("sustentar").waitFor(POLL);
    await field.fill("underpin");
    await field.press("Enter");
    await page.getByText("This card comes back later. Moving on.").waitFor(POLL);
    // data set: exact, the context masked where the phrase stood.
    await page.getByText("conjunto de datos").waitFor(POLL);
    await page.getByRole("button", { name: "Show sentence" }).click();
    await page.getByText("The _____ was collected over three years.").waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "vocabulary-typed-card.png") });
    await field.fill("data set");
    await field.press("Enter");
    await page.getByText("Exact", { exact: true }).waitFor(POLL);
    await page.getByRole("button", { name: "Next" }).click();
    // hypothesis: one letter off.
    await page.getByText("hipótesis").waitFor(POLL);
    await field.fill("hypothesys");
    await field.press("Enter");
    await page.getByText("You typed: hypothesys").waitFor(POLL);
    await page.getByText("Close", { exact: true }).waitFor(POLL);
    await page.getByRole("button", { name: "Next" }).click();
    // robust: missed.
    await page.getByText("sólido").waitFor(POLL);
    await field.fill("sturdy");
    await field.press("Enter");
    await page.getByText("Missed", { exact: true }).waitFor(POLL);
    await page.getByRole("button", { name: "Next" }).click();
    // whereas has no answer to type: a self-check card.
    await page.getByText("No answer to type for this card yet. Check yourself.").waitFor(POLL);
    await page.getByRole("button", { name: "Show translation" }).click();
    await page.getByText("mientras que").waitFor(POLL);
    await page.getByRole("button", { name: "Good" }).click();

    await page.getByText("Session complete").waitFor(POLL);
    const summary = await page.locator(".kv-summary li").allTextContents();
    expect(summary).toEqual(["Exact: 1", "Close: 1", "Missed: 1", "Self-checked: 1", "Back tomorrow: 2"]);
    if (shots) await page.screenshot({ path: path.join(shots, "vocabulary-summary.png") });
    await page.getByRole("button", { name: "Back to vocabulary" }).click();
    await page.getByRole("button", { name: "robust", exact: true }).waitFor(POLL);
  });

  it("shows 99+ for a long backlog, and a bulk removal asks with the count before removing", async () => {
    const { email, page } = await signedIn();
    await control(e2e, "/__control/vocabulary", { email, due: 120 });
    await page.goto(`${e2e.baseUrl}/vocabulary`);
    const badge = page.getByRole("status", { name: "Cards to review: 120" });
    await badge.waitFor(POLL);
    await expect(badge.textContent()).resolves.toBe("99+");

    const rows = page.locator(".kv-list tbody tr");
    await rows.first().waitFor(POLL);
    const chosen = await rows.locator("td:nth-child(2)").evaluateAll((cells) => cells.slice(0, 2).map((c) => c.textContent!));
    await rows.nth(0).getByRole("checkbox").check();
    await rows.nth(1).getByRole("checkbox").check();
    await page.getByRole("button", { name: "Remove 2" }).click();
    const dialog = page.getByRole("alertdialog");
    await dialog.getByText("Remove 2 words from your vocabulary?").waitFor(POLL);
    expect(await calls("DELETE", "/v1/me/vocab/")).toHaveLength(0);
    if (shots) await page.screenshot({ path: path.join(shots, "vocabulary-bulk-confirm.png") });
    await dialog.getByRole("button", { name: "Remove 2" }).click();
    await page.getByText("Removed from your vocabulary").waitFor(POLL);
    expect(await calls("DELETE", "/v1/me/vocab/")).toHaveLength(2);
    for (const word of chosen) await expect.poll(() => page.getByRole("checkbox", { name: word, exact: true }).count(), POLL).toBe(0);
  });
});
