// The assistant page against the stand-in: a new writer is greeted as their persona
// with its prompts, picks another persona (saved), and the history view searches,
// filters by where a chat lives and by pin.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { installSession, POLL, seedUserSession, startE2E, type E2E } from "./harness.ts";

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

describe("assistant page", () => {
  it("greets a new writer as their persona with its prompts, and saves another persona", async () => {
    const { email, session } = await seedUserSession(e2e.baseUrl);
    const page = await e2e.newPage();
    await page.setViewportSize({ width: 1440, height: 900 });
    await installSession(page, e2e.baseUrl, session);
    await page.goto(`${e2e.baseUrl}/cowriter`);
    const home = page.getByTestId("cowriter-page");
    await home.getByRole("heading", { name: /^What's on your mind, / }).waitFor();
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

    // A prompt card becomes the draft.
    await home.locator('.cwp-card--prompt[data-card-id="peer-review"]').click();
    await home.getByRole("status").getByText(/Act as a critical peer reviewer/).waitFor();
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
});
