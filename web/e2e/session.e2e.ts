// The session in Chromium against the stand-in: sign-in with the e-mailed code, a
// restored session, a refresh before the profile call, the reachability gate, and
// sign-out across tabs.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { control, latestMailboxCode, POLL, requestLog, startE2E, type E2E } from "./harness.ts";
import { ANON_KEY, DEMO_USER } from "../../stand-in/src/areas/identity.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => e2e.standIn.reset());

const profileCalls = async () => (await requestLog(e2e)).filter((e) => e.path === "/v1/auth/me");
const clearLog = () => control(e2e, "/__control/log", undefined, "DELETE");

const latestCode = (email: string) => latestMailboxCode(e2e.baseUrl, email);

/** A session for the demo user straight from the identity stand-in, as the client stores it. */
async function codeSessionFromStandIn(): Promise<Record<string, unknown>> {
  const identity = (path: string, body: unknown) =>
    fetch(e2e.baseUrl + "/auth/v1" + path, {
      method: "POST",
      headers: { "content-type": "application/json", apikey: ANON_KEY },
      body: JSON.stringify(body),
    });
  await identity("/otp", { email: DEMO_USER.email });
  const res = await identity("/verify", { email: DEMO_USER.email, token: await latestCode(DEMO_USER.email), type: "email" });
  expect(res.status).toBe(200);
  return (await res.json()) as Record<string, unknown>;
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
    await expect.poll(async () => (await profileCalls()).map((e) => e.status), POLL).toEqual([200]);
    await page.getByRole("heading", { name: "Documents", level: 1 }).waitFor();
    expect(new URL(page.url()).pathname).toBe("/documents");
    await page.screenshot({ path: "e2e/artifacts/session-signed-in.png" });
  });

  it("refreshes a restored session that expires in 30 s before loading the profile", async () => {
    // A session stored by an earlier visit, with 30 s left.
    await control(e2e, "/__control/identity/settings", { accessTokenTtlSec: 30 });
    const stored = await codeSessionFromStandIn();
    await control(e2e, "/__control/identity/settings", { accessTokenTtlSec: 3600 });
    const context = await e2e.newContext();
    await context.addInitScript(
      ([key, value]) => {
        if (!localStorage.getItem("kestro.e2e.seeded")) {
          localStorage.setItem(key, value);
          localStorage.setItem("kestro.e2e.seeded", "1");
        }
      },
      ["sb-127-auth-token", JSON.stringify(stored)] as const,
    );
    const page = await context.newPage();
    await clearLog();
    await page.goto(e2e.baseUrl + "/documents");
    await expect.poll(async () => (await profileCalls()).length, POLL).toBe(1);
    const log = await requestLog(e2e);
    const refresh = log.findIndex((e) => e.path === "/auth/v1/token" && e.query.includes("grant_type=refresh_token"));
    const me = log.findIndex((e) => e.path === "/v1/auth/me");
    expect(refresh).toBeGreaterThanOrEqual(0);
    expect(me).toBeGreaterThan(refresh);
    expect(log[me]!.status).toBe(200);
    await page.getByRole("heading", { name: "Documents", level: 1 }).waitFor();
    expect(new URL(page.url()).pathname).toBe("/documents");
  });

  it("with the API stopped, a second call within 5 s fails at once without a request", async () => {
    const { page } = await signedInContext();
    // Every connection to the API drops from now on.
    for (const path of ["/v1/auth/me", "/v1/config/runtime", "/v1/config/modules"]) {
      await e2e.standIn.addFault({ path, method: "GET", count: 50, kind: "drop" });
    }
    const sent: string[] = [];
    page.on("request", (r) => {
      if (new URL(r.url()).pathname.startsWith("/v1/")) sent.push(r.url());
    });
    await clearLog();
    await page.reload();
    const alert = page.getByRole("alertdialog");
    await alert.waitFor();
    await expect(alert.textContent()).resolves.toContain("Could not reach the server");
    const cooldown = JSON.parse((await page.evaluate(() => sessionStorage.getItem("kestro.apiHealth.probeAfter")))!) as {
      probeAfter: number;
    };
    expect(cooldown.probeAfter).toBeGreaterThan(Date.now());

    // "Retry" within the cooldown loads the profile again: refused at once, nothing sent.
    // (The page's own requests count here: Chromium may still retry an earlier dropped
    // connection on its own, which reaches the stand-in without a new page request.)
    const sentBefore = sent.length;
    await page.getByRole("button", { name: "Retry" }).click();
    await page.waitForTimeout(600);
    expect(sent.length).toBe(sentBefore);

    // What reached the stand-in were dropped connections only; count once the log has
    // stopped growing (sibling calls may still be arriving when the alert shows).
    // The notification stream has its own reconnect schedule, and the page before the
    // reload may open it late (it starts when the page is idle): it is not a call of this gate.
    const apiCalls = async () => (await requestLog(e2e)).filter((e) => e.path.startsWith("/v1/") && e.path !== "/v1/notifications/stream");
    let reached = -1;
    await expect
      .poll(async () => {
        const before = reached;
        reached = (await apiCalls()).length;
        return reached === before;
      }, { ...POLL, interval: 700 })
      .toBe(true);
    expect(reached).toBeGreaterThan(0);
    expect((await apiCalls()).every((e) => e.fault === "drop")).toBe(true);
    await alert.waitFor();
    await page.screenshot({ path: "e2e/artifacts/session-unreachable.png" });
  });

  it("signing out in one tab signs out the other tab", async () => {
    const { context, page: first } = await signedInContext();
    const second = await context.newPage();
    await clearLog();
    await second.goto(e2e.baseUrl + "/documents");
    await expect.poll(async () => (await profileCalls()).map((e) => e.status), POLL).toEqual([200]);
    await second.getByRole("heading", { name: "Documents", level: 1 }).waitFor();

    // The first tab's profile calls fail (in that tab only), so its start-up alert
    // offers "Sign out".
    await first.route("**/v1/auth/me", (route) =>
      route.fulfill({ status: 500, contentType: "application/json", body: '{"error":{"code":"DOWN","message":"down"}}' }),
    );
    await first.reload();
    await first.getByRole("button", { name: "Sign out" }).click();
    await first.waitForURL((url) => url.pathname === "/login");
    await second.waitForURL((url) => url.pathname === "/login");
    const stored = await second.evaluate(() => Object.keys(localStorage).filter((k) => k.endsWith("-auth-token")));
    expect(stored).toEqual([]);
  });
});
