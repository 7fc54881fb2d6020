// The session in Chromium against the stand-in: sign-in with the e-mailed code, a
// restored session, a refresh before the profile call, the reachability gate, and
// sign-out across tabs.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { startE2E, type E2E } from "./harness.ts";
import { DEMO_USER } from "../../stand-in/src/areas/identity.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => e2e.standIn.reset());

interface LogEntry {
  method: string;
  path: string;
  query: string;
  status: number | null;
  fault: string | null;
}

const control = (path: string, body?: unknown) =>
  fetch(e2e.baseUrl + path, {
    method: body === undefined ? "GET" : "POST",
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  }).then((r) => r.json() as Promise<Record<string, unknown>>);

const requestLog = async () => ((await control("/__control/log")) as { entries: LogEntry[] }).entries;
const clearLog = () => fetch(e2e.baseUrl + "/__control/log", { method: "DELETE" });

async function latestCode(email: string): Promise<string> {
  const { messages } = (await control(`/__control/mailbox?email=${encodeURIComponent(email)}`)) as {
    messages: Array<{ code: string }>;
  };
  expect(messages.length).toBeGreaterThan(0);
  return messages.at(-1)!.code;
}

/** Signs the demo user in through the sign-in page and the e-mailed code. */
async function signInWithCode(page: Page): Promise<void> {
  await page.goto(e2e.baseUrl + "/login");
  await page.getByLabel("Email", { exact: true }).fill(DEMO_USER.email);
  await page.getByRole("button", { name: "Email me a sign-in link" }).click();
  await page.getByRole("heading", { name: "Check your inbox" }).waitFor();
  await page.getByPlaceholder("Code").fill(await latestCode(DEMO_USER.email));
  await page.getByRole("button", { name: "Continue", exact: true }).click();
  await page.waitForURL((url) => url.pathname === "/documents");
}

async function signedInContext(): Promise<{ context: BrowserContext; page: Page }> {
  const context = await e2e.newContext();
  const page = await context.newPage();
  await signInWithCode(page);
  return { context, page };
}

describe("session", () => {
  it("signs in with the e-mailed code and keeps the session across a reload", async () => {
    const { page } = await signedInContext();
    await clearLog();
    await page.reload();
    await page.waitForLoadState("networkidle");
    expect(new URL(page.url()).pathname).toBe("/documents");
    const me = (await requestLog()).filter((e) => e.path === "/v1/auth/me");
    expect(me.map((e) => e.status)).toEqual([200]);
    await page.screenshot({ path: "e2e/artifacts/session-signed-in.png" });
  });

  it("refreshes a session that expires in 30 s before loading the profile", async () => {
    await control("/__control/identity/settings", { accessTokenTtlSec: 30 });
    const { page } = await signedInContext();
    await control("/__control/identity/settings", { accessTokenTtlSec: 3600 });
    await clearLog();
    await page.reload();
    await page.waitForLoadState("networkidle");
    const log = await requestLog();
    const refresh = log.findIndex((e) => e.path === "/auth/v1/token" && e.query.includes("grant_type=refresh_token"));
    const me = log.findIndex((e) => e.path === "/v1/auth/me");
    expect(refresh).toBeGreaterThanOrEqual(0);
    expect(me).toBeGreaterThan(refresh);
    expect(log[me]!.status).toBe(200);
    expect(new URL(page.url()).pathname).toBe("/documents");
  });

  it("after a dropped connection refuses the next call within 5 s without sending it", async () => {
    const { page } = await signedInContext();
    // The profile call's connection drops; the client retries once 250 ms later,
    // which the gate refuses at once ("API_UNREACHABLE") without a request.
    await e2e.standIn.addFault({ path: "/v1/auth/me", method: "GET", count: 1, kind: "drop" });
    await clearLog();
    const sent: string[] = [];
    page.on("request", (r) => {
      if (new URL(r.url()).pathname === "/v1/auth/me") sent.push(r.url());
    });
    await page.reload();
    const alert = page.getByRole("alertdialog");
    await alert.waitFor();
    await expect(alert.textContent()).resolves.toContain("Could not reach the server");
    expect(sent).toHaveLength(1);
    // "Retry" within the cooldown is refused again, still without a request.
    await page.getByRole("button", { name: "Retry" }).click();
    await page.waitForTimeout(400);
    expect(sent).toHaveLength(1);
    const me = (await requestLog()).filter((e) => e.path === "/v1/auth/me");
    expect(me.map((e) => e.fault)).toEqual(["drop"]);
    const stored = await page.evaluate(() => sessionStorage.getItem("kestro.apiHealth.probeAfter"));
    expect(JSON.parse(stored!)).toMatchObject({ cooldownMs: 5_000 });
    await page.screenshot({ path: "e2e/artifacts/session-unreachable.png" });
  });

  it("signing out in one tab signs out the other tab", async () => {
    const { context, page: first } = await signedInContext();
    const second = await context.newPage();
    await second.goto(e2e.baseUrl + "/documents");
    await second.waitForLoadState("networkidle");
    expect(new URL(second.url()).pathname).toBe("/documents");

    // The first tab's profile call fails, so its start-up alert offers "Sign out".
    await e2e.standIn.addFault({ path: "/v1/auth/me", method: "GET", count: 2, kind: "status", status: 500 });
    await first.reload();
    await first.getByRole("button", { name: "Sign out" }).click();
    await first.waitForURL((url) => url.pathname === "/login");
    await second.waitForURL((url) => url.pathname === "/login");
    const stored = await second.evaluate(() => Object.keys(localStorage).filter((k) => k.endsWith("-auth-token")));
    expect(stored).toEqual([]);
  });
});
