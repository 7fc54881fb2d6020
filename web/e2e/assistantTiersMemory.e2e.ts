// The AI quality tier switcher and the assistant's memory, against the stand-in: a
// spark writer whose stored pick is "native" sees "Smart" and sends no tier, locked
// tiers lead to billing; memories are added, edited, pinned and deleted in settings.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { control, installSession, POLL, seedUserSession, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS ?? "e2e/artifacts";
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

async function signedIn(plan: string, storedTier: string | null = null) {
  const { email, session } = await seedUserSession(e2e.baseUrl, { plan });
  const page = await e2e.newPage();
  await page.setViewportSize({ width: 1680, height: 900 });
  if (storedTier) {
    await page.addInitScript((tier) => {
      if (!localStorage.getItem("kestro-ui")) localStorage.setItem("kestro-ui", JSON.stringify({ state: { selectedAiTier: tier }, version: 1 }));
    }, storedTier);
  }
  await installSession(page, e2e.baseUrl, session);
  return { email, page };
}

describe("AI quality tier", () => {
  it("shows a spark writer's stored native as Smart, sends no tier, and locks Native behind an upgrade", async () => {
    const { email, page } = await signedIn("spark", "native");
    const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Essay", content: "<p>One short sentence here.</p>" }] })).json()) as {
      documents: Array<{ id: string }>;
    };
    await page.goto(`${e2e.baseUrl}/documents/${seeded.documents[0]!.id}`);
    await page.locator(".kestro-prose[contenteditable=true]").waitFor();
    const trigger = page.getByRole("button", { name: "AI quality tier" });
    await expect.poll(() => trigger.textContent(), POLL).toBe("Smart");
    await expect.poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("kestro-ui") ?? "{}").state?.selectedAiTier ?? null), POLL).toBeNull();

    await page.keyboard.press("Control+Shift+A");
    const composer = page.getByTestId("cowriter-panel").getByRole("textbox", { name: "Message" });
    await composer.fill("Hello there");
    await page.keyboard.press("Enter");
    await expect
      .poll(async () => ((await (await control(e2e, "/__control/assistant/runs")).json()) as { messages: Array<{ body: Record<string, unknown> }> }).messages.length, POLL)
      .toBeGreaterThan(0);
    // The answer has finished streaming before the switcher opens.
    await expect
      .poll(async () => ((await (await control(e2e, "/__control/assistant/runs")).json()) as { runs: Array<{ status: string }> }).runs.every((r) => r.status !== "running"), POLL)
      .toBe(true);
    const log = (await (await control(e2e, "/__control/assistant/runs")).json()) as { messages: Array<{ body: Record<string, unknown> }> };
    expect(log.messages.at(-1)!.body).not.toHaveProperty("tier");

    await trigger.click();
    const native = page.locator(".kt-tier__option[data-tier=native]");
    await native.getByRole("button", { name: "Upgrade plan · Pro" }).waitFor();
    expect(await page.locator(".kt-tier__option[data-tier=smart]").getByRole("button", { name: /Upgrade/ }).count()).toBe(0);
    await page.screenshot({ path: path.join(shots, "tier-switcher-spark.png") });
    await native.getByRole("button", { name: "Upgrade plan · Pro" }).click();
    await expect.poll(() => new URL(page.url()).pathname + new URL(page.url()).search, POLL).toBe("/billing?tier=native");
  });
});

describe("assistant memory in settings", () => {
  it("adds, edits, pins and deletes memories; a one-character memory is refused", async () => {
    const { page } = await signedIn("spark");
    await page.goto(`${e2e.baseUrl}/settings?tab=memory`);
    const section = page.getByTestId("memory-section");
    const input = section.getByRole("textbox", { name: "Teach it something it should remember…" });
    await input.fill("x");
    expect(await section.getByRole("button", { name: "Add", exact: true }).isDisabled()).toBe(true);
    await input.fill("I write in British English.");
    await input.press("Enter");
    const item = section.locator(".km-item").filter({ hasText: "British English" });
    await item.waitFor();
    await section.getByText("Current mode: automatic · 1 stored.").waitFor();

    await item.getByRole("button", { name: "Edit memory" }).click();
    const editor = section.getByRole("textbox", { name: "Edit memory" });
    await editor.fill("I write in British English and cite in APA.");
    await editor.press("Enter");
    await section.locator(".km-item").filter({ hasText: "cite in APA" }).waitFor();

    await section.getByRole("button", { name: "Pin memory" }).click();
    await section.getByRole("button", { name: "Unpin memory" }).waitFor();
    await page.screenshot({ path: path.join(shots, "settings-memory.png") });
    await section.getByRole("button", { name: "Delete memory" }).click();
    await section.getByText("Nothing remembered yet — memories appear here as you chat.").waitFor();
  });
});
