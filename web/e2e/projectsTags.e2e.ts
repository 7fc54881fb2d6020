// Projects, tags and the inbox against the stand-in: filing a document from the inbox
// into a new project shows its chip on the home; the tag field offers the system tags.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { control, installSession, POLL, seedUserSession, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

describe("projects, tags and the inbox", () => {
  it("files a document from the inbox into a new project, shows its chip on the home, and tags it", async () => {
    const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "ru" });
    const answer = await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Literature review", content: "<p>Sources</p>" }, { title: "Cover letter" }] });
    const docs = ((await answer.json()) as { documents: Array<{ id: string; title: string }> }).documents;
    const review = docs.find((d) => d.title === "Literature review")!;
    const context = await e2e.newContext();
    const page = await context.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    await installSession(page, e2e.baseUrl, session);

    await page.goto(`${e2e.baseUrl}/projects/inbox`);
    const row = page.locator(`li[data-artifact-id="${review.id}"]`);
    await row.waitFor();
    await row.getByRole("button", { name: /^Add to project/ }).click();
    await page.getByRole("textbox", { name: "Project name" }).fill("Dissertation");
    await page.getByRole("button", { name: "Create", exact: true }).click();
    await expect.poll(() => row.count(), POLL).toBe(0);
    if (shots) await page.screenshot({ path: path.join(shots, "projects-inbox.png") });

    await page.goto(`${e2e.baseUrl}/documents`);
    const chip = page.locator(`li[data-document-id="${review.id}"] .org-chip--project`);
    await expect.poll(() => chip.textContent(), POLL).toBe("Dissertation");

    await page.goto(`${e2e.baseUrl}/projects`);
    await page.getByRole("link", { name: "Dissertation" }).click();
    await page.getByRole("heading", { name: "Dissertation", level: 1 }).waitFor();
    const field = page.getByRole("textbox", { name: "Add a tag…" });
    await field.fill("Draft");
    await expect.poll(() => page.getByRole("option").allTextContents(), POLL).toEqual(["Draft"]);
    await page.getByRole("option").getByRole("button", { name: "Draft" }).click();
    await page.locator(".org-member .org-chip--tag", { hasText: "Draft" }).waitFor();
    await field.fill("methods");
    await page.getByRole("button", { name: "Create «methods»" }).waitFor();
    await field.press("Enter");
    await page.locator(".org-member .org-chip--tag", { hasText: "methods" }).waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "projects-hub.png") });

    await page.goto(`${e2e.baseUrl}/documents`);
    await expect.poll(() => page.locator(`li[data-document-id="${review.id}"] .org-chip--tag`).allTextContents(), POLL).toEqual(["Draft", "methods"]);
    if (shots) await page.screenshot({ path: path.join(shots, "home-chips.png") });

    await page.goto(`${e2e.baseUrl}/tags`);
    await page.getByRole("option", { name: /methods/ }).getByRole("button").first().click();
    await page.getByRole("link", { name: "Literature review" }).waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "tags-page.png") });
    await context.close();
  });
});
