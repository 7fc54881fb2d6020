// Module flags, runtime configuration and the access guard, with signed-in users.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { control, installSession, requestLog, seedUserSession, startE2E, type E2E } from "./harness.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

const shots = process.env.KESTRO_SCREENSHOTS;
beforeEach(() => control(e2e, "/__control/reset", {}));

/** A page whose identity session is already stored, as after an earlier sign-in. */
async function signedInPage(profile: Record<string, unknown> = {}) {
  const { session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "ru", ...profile });
  const page = await e2e.newPage();
  await installSession(page, e2e.baseUrl, session);
  return page;
}

describe("module flags", () => {
  it("shows the placeholder for a page under construction and follows a flag change without a reload", async () => {
    await control(e2e, "/__control/flags", { modules: { graph: "under_construction" } });
    const page = await signedInPage();
    await page.goto(e2e.baseUrl + "/graph");
    await page.getByText("Under construction").waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "under-construction.png") });
    await page.evaluate(() => ((window as unknown as { sameLoad: boolean }).sameLoad = true));

    await control(e2e, "/__control/flags", { modules: { graph: "on" } });
    const started = Date.now();
    await page.locator('[data-not-built="graph"]').waitFor({ timeout: 10_000 });
    expect(Date.now() - started).toBeLessThan(9_500);
    expect(await page.evaluate(() => (window as unknown as { sameLoad?: boolean }).sameLoad)).toBe(true);
    expect(new URL(page.url()).pathname).toBe("/graph");
  });
});

describe("access guard", () => {
  it("sends a waitlisted user from /documents to /beta", async () => {
    const page = await signedInPage({ betaStatus: "beta_waitlist" });
    await page.goto(e2e.baseUrl + "/documents");
    await page.waitForURL((url) => url.pathname === "/beta");
    await page.getByRole("heading", { name: "Write in your language. Ship confident English." }).waitFor();
  });

  it("shows maintenance, and its sign-out also ends the identity session so a reload stays signed out", async () => {
    await control(e2e, "/__control/flags", { runtime: { underConstruction: true } });
    const page = await signedInPage();
    await page.goto(e2e.baseUrl + "/documents");
    await page.getByRole("heading", { name: "We’re crafting something better" }).waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "maintenance.png") });
    await page.getByRole("button", { name: "Sign out" }).click();
    await page.waitForURL((url) => url.pathname === "/login");

    await page.goto(e2e.baseUrl + "/documents");
    await page.waitForURL((url) => url.pathname === "/login");
    const log = await requestLog(e2e);
    expect(log.some((e) => e.method === "POST" && e.path === "/auth/v1/logout")).toBe(true);
  });
});
