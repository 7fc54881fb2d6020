// The assistant page against the stand-in: a new writer is greeted as their persona
// with its prompts, picks another persona (saved), and the history view searches,
// filters by where a chat lives and by pin. A chat without a document starts on the
// home, researches where the writer chose, and goes on after a reload.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { control, installSession, POLL, seedUserSession, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS ?? "e2e/artifacts";
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

async function api(token: string, method: string, route: string, body?: unknown) {
  const res = await fetch(e2e.baseUrl + route, {
    method,
    headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return ((await res.json()) as { data: Record<string, unknown> }).data;
}

/** A new writer's page on the assistant's home, once the greeting shows. */
async function openHome(session: Awaited<ReturnType<typeof seedUserSession>>["session"]) {
  const page = await e2e.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/cowriter`);
  await page.getByTestId("cowriter-page").getByRole("heading", { name: /^What's on your mind, / }).waitFor();
  return page;
}

describe("assistant page", () => {
  it("greets a new writer as their persona with its prompts, and saves another persona", async () => {
    const { email, session } = await seedUserSession(e2e.baseUrl);
    const page = await openHome(session);
    const home = page.getByTestId("cowriter-page");
    await home.getByText("Applications, essays and exams in English.").waitFor();
    await expect.poll(() => home.locator(".cwp-card--prompt").count(), POLL).toBe(8);
    await home.getByText("Find your SOP story").waitFor();
    await page.screenshot({ path: path.join(shots, "cowriter-home.png") });

    await home.getByRole("radio", { name: /Academic/ }).click();
    await home.getByText("Synthesize the literature").waitFor();
    const login = (await (await fetch(e2e.baseUrl + "/v1/auth/login", { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ email, password: "correct-horse-battery" }) })).json()) as {
      data: { tokens: { accessToken: string } };
    };
    await expect.poll(async () => (await api(login.data.tokens.accessToken, "GET", "/v1/onboarding")).persona, POLL).toBe("academic");

    // A prompt card becomes the draft, in the composer below.
    await home.locator('.cwp-card--prompt[data-card-id="peer-review"]').click();
    await expect.poll(() => home.getByRole("textbox", { name: "Message" }).inputValue(), POLL).toMatch(/^Act as a critical peer reviewer/);
  });

  it("searches and filters the history", async () => {
    const { email, session } = await seedUserSession(e2e.baseUrl);
    const login = (await (await fetch(e2e.baseUrl + "/v1/auth/login", { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ email, password: "correct-horse-battery" }) })).json()) as {
      data: { tokens: { accessToken: string } };
    };
    const token = login.data.tokens.accessToken;
    for (const [title, documentId, pinned] of [["Thesis intro", "doc-x", false], ["Cover letter", null, true], ["Grant notes", null, false]] as const) {
      const created = await api(token, "POST", "/v1/cowriter/sessions", documentId ? { documentId } : {});
      await api(token, "PATCH", `/v1/cowriter/sessions/${created.id}`, { title, pinned });
    }
    const page = await e2e.newPage();
    await page.setViewportSize({ width: 1440, height: 900 });
    await installSession(page, e2e.baseUrl, session);
    await page.goto(`${e2e.baseUrl}/cowriter?view=history`);
    const view = page.getByTestId("cowriter-history");
    const titles = () => view.locator(".cwp-session strong").allTextContents();
    await expect.poll(async () => (await titles()).sort(), POLL).toEqual(["Cover letter", "Grant notes", "Thesis intro"]);

    await view.getByRole("searchbox", { name: "Search conversations" }).fill("cover");
    await expect.poll(titles, POLL).toEqual(["Cover letter"]);
    await view.getByRole("searchbox", { name: "Search conversations" }).fill("");
    await view.getByRole("button", { name: /in docs/ }).click();
    await expect.poll(titles, POLL).toEqual(["Thesis intro"]);
    await view.getByRole("button", { name: /standalone/ }).click();
    await view.getByRole("checkbox", { name: "Pinned only" }).check();
    await expect.poll(titles, POLL).toEqual(["Cover letter"]);
    await page.screenshot({ path: path.join(shots, "cowriter-history.png") });
    await view.getByRole("button", { name: "Clear filters" }).click();
    await expect.poll(async () => (await titles()).length, POLL).toBe(3);
  });

  it("starts a chat without a document on the home, researches only the chosen sources, and continues it after a reload", async () => {
    const { session } = await seedUserSession(e2e.baseUrl);
    const before = ((await (await control(e2e, "/__control/assistant/runs")).json()) as { messages: unknown[] }).messages.length;
    const sent = async () =>
      ((await (await control(e2e, "/__control/assistant/runs")).json()) as { messages: Array<{ body: Record<string, any> }> }).messages.slice(before).map((m) => m.body);
    const page = await openHome(session);
    const chat = page.getByTestId("cowriter-library-chat");
    const composer = chat.getByRole("textbox", { name: "Message" });
    const scope = chat.getByTestId("cowriter-scope");
    await expect.poll(() => scope.textContent(), POLL).toContain("Research");

    // Research without academic papers.
    await scope.click();
    const menu = page.getByRole("menu");
    await menu.getByRole("menuitemcheckbox", { name: /Academic papers/ }).click();
    await expect.poll(() => menu.getByRole("menuitemcheckbox", { name: /Academic papers/ }).getAttribute("aria-checked"), POLL).toBe("false");
    await page.keyboard.press("Escape");
    await composer.fill("What do my sources say about sleep?");
    // The chat's element is marked: when the new chat gets its address the page stays
    // (the reply streams on in the same place) rather than being mounted again.
    await chat.evaluate((el) => ((el as HTMLElement & { keptMark?: boolean }).keptMark = true));
    await page.keyboard.press("Enter");
    await page.waitForURL(/\/cowriter\/[^/?]+$/, POLL);
    await chat.getByText("I searched your library and the web; the cards above hold what I found.").waitFor(POLL);
    expect(await chat.evaluate((el) => (el as HTMLElement & { keptMark?: boolean }).keptMark === true)).toBe(true);
    await chat.getByText("From your sources").first().waitFor();
    await chat.getByText("Web answer").first().waitFor();
    expect(await sent()).toMatchObject([{ prompt: "What do my sources say about sleep?", mode: "edit", sources: ["library", "web"], context: { kind: "library" } }]);
    expect((await sent())[0]!.documentId).toBeUndefined();
    await page.screenshot({ path: path.join(shots, "cowriter-library-chat.png") });

    // The stored conversation goes on after a reload, now as a deep report.
    const address = page.url();
    await page.reload();
    await chat.locator(".cw-msg--user").getByText("What do my sources say about sleep?").waitFor(POLL);
    expect(page.url()).toBe(address);
    await scope.click();
    await page.getByRole("menu").getByRole("menuitemradio", { name: /Deep Research/ }).click();
    await page.keyboard.press("Escape");
    await expect.poll(() => scope.textContent(), POLL).toContain("Deep Research");
    await composer.fill("Sleep and memory in adolescents");
    await page.keyboard.press("Enter");
    await expect.poll(async () => (await sent()).length, POLL).toBe(2);
    expect((await sent())[1]).toMatchObject({ prompt: "Sleep and memory in adolescents", skillId: "deep-research", sources: ["web"] });
    await expect.poll(() => chat.locator(".cw-msg--user").count(), POLL).toBe(2);
    expect(page.url()).toBe(address);
  });
});
