// Plans in the assistant panel, against the stand-in: "/plan" proposes steps from the
// document's headings; approving runs them with live ticks and their edits land in the
// document already accepted; a pause is honoured at the next step boundary and Resume
// re-runs exactly the steps that failed or were skipped.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, openSeededDocument, POLL, startE2E, storedDocument, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS ?? "e2e/artifacts";
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

const ESSAY =
  "<h2>Method</h2><p>We asked forty students about their drafts.</p>" +
  "<h2>Results</h2><p>Most of them revised twice before submitting.</p>" +
  "<h2>Discussion</h2><p>Few used a checklist at all.</p>" +
  "<h2>Limits</h2><p>The sample came from one university only.</p>";

async function openDocument(content: string) {
  const { id, page } = await openSeededDocument(e2e, content, "Survey", { width: 1680, height: 900 });
  await page.keyboard.press("Control+Shift+A");
  await panel(page).waitFor();
  return { id, page };
}

const panel = (page: Page) => page.getByTestId("cowriter-panel");
const card = (page: Page) => panel(page).getByTestId("plan-card");
const step = (page: Page, n: number) => card(page).locator(".cw-plan__step").nth(n - 1);

async function proposePlan(page: Page): Promise<void> {
  const composer = panel(page).getByRole("textbox", { name: "Message" });
  await composer.click();
  await composer.pressSequentially("/plan");
  await panel(page).getByRole("option", { name: /\/plan\b/ }).click();
  await page.keyboard.press("Enter");
  await card(page).waitFor();
}

describe("assistant plans", () => {
  it("proposes steps from the headings, runs the approved ones live and lands their edits accepted", async () => {
    const { id, page } = await openDocument(ESSAY);
    await control(e2e, "/__control/assistant/plan", { stepDelayMs: 300 });
    await proposePlan(page);
    await expect.poll(() => card(page).locator(".cw-plan__step").allTextContents(), POLL).toEqual([
      expect.stringContaining("Revise “Method”"),
      expect.stringContaining("Revise “Results”"),
      expect.stringContaining("Revise “Discussion”"),
      expect.stringContaining("Revise “Limits”"),
    ]);
    await card(page).getByRole("checkbox", { name: /Approve step 4/ }).uncheck();
    await card(page).getByRole("button", { name: "Run 3 of 4" }).click();
    // Ticks arrive one by one while the plan runs.
    await expect.poll(() => step(page, 1).getAttribute("data-status"), POLL).toBe("done");
    await expect.poll(() => card(page).getByTestId("plan-header").textContent(), POLL).toMatch(/^(Executing · 1\/3|Executing · 2\/3|Done · 3\/3)$/);
    await expect.poll(() => card(page).getByTestId("plan-header").textContent(), POLL).toBe("Done · 3/3");
    await page.screenshot({ path: path.join(shots, "cowriter-plan-done.png") });
    expect(await step(page, 4).getAttribute("data-status")).toBe("pending");

    const prose = page.locator(".kestro-prose");
    await expect.poll(() => prose.textContent(), POLL).toContain("Notably, we asked forty students");
    await expect.poll(() => prose.textContent(), POLL).toContain("Notably, few used a checklist");
    // Accepted at once: nothing waits for review, and the saved document has the edits.
    expect(await prose.locator(".cw-added").count()).toBe(0);
    expect(await prose.textContent()).toContain("The sample came from one university only.");
    await expect.poll(async () => (await storedDocument(e2e, id)).document.content, POLL).toContain("Notably, most of them revised twice");
  });

  it("pauses at the next step boundary, and Resume re-runs exactly the failed and skipped steps", async () => {
    const { page } = await openDocument(ESSAY);
    await control(e2e, "/__control/assistant/plan", { stepDelayMs: 600, failSteps: ["step-1", "step-2"], skipSteps: ["step-3"] });
    await proposePlan(page);
    await card(page).getByRole("button", { name: "Approve & run" }).click();
    await expect.poll(() => step(page, 4).getAttribute("data-status"), POLL).toBe("running");
    await card(page).getByRole("button", { name: "Pause" }).click();
    await expect.poll(() => card(page).getByTestId("plan-header").textContent(), POLL).toBe("Paused · 1/4");
    expect(await Promise.all([1, 2, 3, 4].map((n) => step(page, n).getAttribute("data-status")))).toEqual(["failed", "failed", "skipped", "done"]);
    await page.screenshot({ path: path.join(shots, "cowriter-plan-paused.png") });

    await control(e2e, "/__control/assistant/plan", { stepDelayMs: 50 });
    await card(page).getByRole("button", { name: "Resume" }).click();
    await expect.poll(() => card(page).getByTestId("plan-header").textContent(), POLL).toBe("Done · 4/4");
    const log = (await (await control(e2e, "/__control/assistant/runs")).json()) as { planRequests: Array<{ body: { approvedStepIds: string[] } }> };
    expect(log.planRequests.slice(-2).map((r) => r.body.approvedStepIds)).toEqual([
      ["step-1", "step-2", "step-3", "step-4"],
      ["step-1", "step-2", "step-3"],
    ]);
  });

  it("a custom skill made in settings joins the / menu; a command with a blank is refused", async () => {
    const { id, page } = await openDocument("<p>Short text.</p>");
    await page.goto(`${e2e.baseUrl}/settings?tab=skills`);
    const section = page.getByTestId("skills-section");
    await section.getByRole("button", { name: "New skill" }).click();
    const form = page.getByTestId("skill-form");
    await form.getByLabel("Command").fill("my tone");
    await form.getByText("Use only lower-case letters, digits and “-”.").waitFor();
    expect(await form.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    await form.getByLabel("Command").fill("warm-review");
    await form.getByLabel("Name").fill("Warm review");
    await form.getByLabel("Instruction").fill("Review the text kindly.");
    await form.getByRole("button", { name: "Save" }).click();
    await section.getByText("/warm-review").waitFor();
    await page.goto(`${e2e.baseUrl}/documents/${id}`);
    await page.locator(".kestro-prose[contenteditable=true]").waitFor();
    const composer = panel(page).getByRole("textbox", { name: "Message" });
    if (!(await composer.isVisible())) await page.keyboard.press("Control+Shift+A");
    await composer.click();
    await composer.pressSequentially("/warm");
    await expect.poll(() => panel(page).getByRole("option", { name: /\/warm-review\b/ }).count(), POLL).toBe(1);
  });
});
