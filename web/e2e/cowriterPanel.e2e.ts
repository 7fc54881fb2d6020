// The assistant in the document page, against the stand-in's scripted assistant: a
// writer selects a sentence, runs "/formalize", watches the answer stream with its
// tool card, sees the proposed edit in place and accepts it; the thread and the unsent
// draft survive a reload; "/grammar" fixes the document from its card; answers never
// embed images or live javascript: links; a plan without AI chat shows its wall.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, POLL, seedUserSession, startE2E, storedDocument, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS ?? "e2e/artifacts";
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

async function openDocument(content: string, profile: Record<string, unknown> = {}) {
  const { email, session } = await seedUserSession(e2e.baseUrl, profile);
  const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Essay", content }] })).json()) as {
    documents: Array<{ id: string }>;
  };
  const id = seeded.documents[0]!.id;
  const page = await e2e.newPage();
  await page.setViewportSize({ width: 1680, height: 900 });
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents/${id}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor();
  return { id, page, email };
}

const panel = (page: Page) => page.getByTestId("cowriter-panel");
const composer = (page: Page) => panel(page).getByRole("textbox", { name: "Message" });

async function openPanel(page: Page): Promise<void> {
  await page.keyboard.press("Control+Shift+A");
  await panel(page).waitFor();
}

/** Selects the first occurrence of `text` in the editor. */
async function selectText(page: Page, text: string): Promise<void> {
  await page.evaluate((needle) => {
    const editor = (document.querySelector(".kestro-prose") as HTMLElement & { editor: any }).editor;
    let from = -1;
    editor.state.doc.descendants((node: any, pos: number) => {
      if (from >= 0 || !node.isText) return;
      const at = node.text.indexOf(needle);
      if (at >= 0) from = pos + at;
    });
    editor.chain().focus().setTextSelection({ from, to: from + needle.length }).run();
  }, text);
}

async function runSkill(page: Page, slug: string): Promise<void> {
  await composer(page).click();
  await composer(page).pressSequentially(`/${slug.slice(0, 4)}`);
  await panel(page).getByRole("option", { name: new RegExp(`/${slug}\\b`) }).click();
  await page.keyboard.press("Enter");
}

describe("the assistant panel", () => {
  it("streams /formalize with its card, shows the edit in place, accepts it, and keeps thread and draft over a reload", async () => {
    const { id, page } = await openDocument("<p>We can't stop now. It's late.</p><p>Second paragraph stays.</p>");
    await openPanel(page);
    await selectText(page, "We can't stop now.");
    await runSkill(page, "formalize");

    // Reasoning first, then the rewrite card and the streamed text.
    await panel(page).getByText("Work in progress").waitFor();
    await panel(page).locator(".cw-card").filter({ hasText: "Paraphrased" }).waitFor();
    await panel(page).locator(".cw-msg--assistant").filter({ hasText: "expanded the contractions" }).first().waitFor();
    const prose = page.locator(".kestro-prose");
    await prose.locator(".cw-added").first().waitFor();
    await expect(prose.locator(".cw-added").first().textContent()).resolves.toContain("cannot");
    await page.screenshot({ path: path.join(shots, "cowriter-formalize-pending.png") });

    // The review bar at the bottom of the editing surface accepts the batch.
    await page.getByRole("button", { name: "Accept all edits" }).click();
    await expect.poll(() => prose.textContent(), POLL).toContain("We cannot stop now.");
    await expect.poll(async () => (await storedDocument(e2e, id)).document.content, POLL).toContain("We cannot stop now.");

    // The stored thread comes back after a reload, with the unsent draft.
    await panel(page).locator(".cw-msg--assistant").filter({ hasText: "expanded the contractions" }).waitFor();
    await composer(page).fill("A question I have not sent yet");
    await page.reload();
    await page.locator(".kestro-prose[contenteditable=true]").waitFor();
    await openPanel(page);
    await panel(page).locator(".cw-msg--user").filter({ hasText: "/formalize" }).waitFor();
    await panel(page).locator(".cw-msg--assistant .cw-card").filter({ hasText: "Paraphrased" }).waitFor();
    await expect(composer(page).inputValue()).resolves.toBe("A question I have not sent yet");
    await page.screenshot({ path: path.join(shots, "cowriter-after-reload.png") });
  });

  it("fixes the document from the /grammar card, and the card's Fix all then stays spent", async () => {
    const { id, page } = await openDocument("<p>She has a apple and i like it.</p>");
    await openPanel(page);
    await runSkill(page, "grammar");
    const card = panel(page).locator(".cw-card").filter({ hasText: "Grammar" });
    await card.waitFor();
    await page.screenshot({ path: path.join(shots, "cowriter-grammar-card.png") });
    await card.getByRole("button", { name: "Fix all" }).click();
    await expect.poll(() => page.locator(".kestro-prose").textContent(), POLL).toBe("She has an apple and I like it.");
    await expect(card.getByRole("button", { name: "Fix all" }).isDisabled()).resolves.toBe(true);
    await expect.poll(async () => (await storedDocument(e2e, id)).document.content, POLL).toBe("<p>She has an apple and I like it.</p>");
  });

  it("cites a found paper into the document, and answers never embed images or live javascript: links", async () => {
    const { id, page } = await openDocument("<p>Sleep helps memory.</p>");
    await openPanel(page);
    await composer(page).fill("Find papers for this");
    await page.keyboard.press("Enter");
    const papers = panel(page).locator(".cw-card").filter({ hasText: "Papers" });
    await papers.waitFor();
    expect(await papers.locator(".cw-paper").count()).toBe(5);
    expect(await papers.getByText("Retracted", { exact: true }).count()).toBe(1);
    expect(await papers.locator("a[href^='javascript:']").count()).toBe(0);
    // Citing the first paper adds it to the document's citations.
    await papers.getByRole("button", { name: "Cite" }).first().click();
    await page.getByText("Citation added to the document").waitFor();
    await papers.getByRole("button", { name: "Cited" }).waitFor();
    const listed = await page.evaluate(async (documentId) => {
      const raw = Object.entries(localStorage).find(([key]) => key.endsWith("-auth-token"))?.[1] ?? "{}";
      const token = (JSON.parse(raw) as { access_token?: string }).access_token;
      const res = await fetch(`/v1/citations?documentId=${documentId}`, { headers: { authorization: `Bearer ${token}` } });
      return JSON.stringify(await res.json());
    }, id);
    expect(listed).toContain("Sleep and memory consolidation in adolescents");
    expect(listed).toContain("López");
    await panel(page).locator(".cw-msg--assistant").filter({ hasText: "retracted" }).waitFor();

    await composer(page).fill("What can you do?");
    await page.keyboard.press("Enter");
    const answer = panel(page).locator(".cw-msg--assistant").filter({ hasText: "Command" });
    await answer.locator("table").waitFor();
    expect(await panel(page).locator("img").count()).toBe(0);
    expect(await panel(page).locator("a[href^='javascript:']").count()).toBe(0);
    await expect(answer.getByRole("link", { name: "diagram" }).getAttribute("href")).resolves.toBe("https://example.org/diagram.png");
    await page.screenshot({ path: path.join(shots, "cowriter-sources-answer.png") });
  });

  it("a plan without AI chat shows the wall and keeps the composer shut", async () => {
    const { page, email } = await openDocument("<p>Text.</p>");
    await control(e2e, "/__control/billing", { email, limits: { cowriter: 0 } });
    await openPanel(page);
    await panel(page).getByText("AI chat is not part of your plan").waitFor();
    await expect(composer(page).isDisabled()).resolves.toBe(true);
    await page.screenshot({ path: path.join(shots, "cowriter-quota-wall.png") });
  });
});

describe("every card kind", () => {
  it("renders each demo tool's result as its card, and a disabled module as unavailable", async () => {
    const { page, email } = await openDocument("<p>Sleep helps memory. The the results are clear.</p>");
    // More messages than a free day holds.
    await control(e2e, "/__control/billing", { email, limits: { cowriter: 1000 } });
    await openPanel(page);
    // Keywords of the scripted assistant, each calling one tool whose card must parse.
    const prompts: Array<[string, string]> = [
      ["summarize it", "Summary"],
      ["readability please", "Readability"],
      ["check bias", "Bias check"],
      ["what changed", "Changes"],
      ["how do these connect", "Path"],
      ["what is related", "Context map"],
      ["show templates", "Templates"],
      ["ai check", "AI likelihood"],
      ["plagiarism scan", "Similarity"],
      ["ask my library", "From your sources"],
      ["translate this", "Translation"],
      ["bibliography style", "Citation style"],
      ["link these in the graph", "Link created"],
      ["latex export", "LaTeX"],
      ["check the doi", "Identifier check"],
      ["synonym ideas", "Synonyms"],
      ["recall our chat", "From past chats"],
      ["deep research on sleep", "Deep Research"],
      ["new document please", "Literature review draft"],
      ["glossary use", "Glossary use"],
      ["search the web", "Web answer"],
    ];
    const field = composer(page);
    for (const [prompt, title] of prompts) {
      await field.fill(prompt);
      await field.press("Enter");
      await panel(page).locator(".cw-msg--assistant .cw-card").filter({ hasText: title }).first().waitFor({ timeout: 15_000 });
      await panel(page).getByRole("button", { name: "Send" }).waitFor();
    }
    // The web search failed once before it succeeded: its failure is shown as recovered.
    await panel(page).locator(".cw-status--recovered[data-tool='web_search']").first().waitFor();
    await field.fill("this is disabled");
    await field.press("Enter");
    await panel(page).locator(".cw-status[data-tool='summarize']").filter({ hasText: "unavailable" }).waitFor();
    expect(await panel(page).locator("img").count()).toBe(0);
    await page.screenshot({ path: path.join(shots, "cowriter-card-kinds.png"), fullPage: true });
  });
});
