// Desktop sign-in through the system browser, with a fake shell bridge injected into
// the "desktop" page, and the sign-in page's inbox countdown.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { latestMailboxCode, POLL, startE2E, type E2E } from "./harness.ts";
import { DEMO_USER } from "../../stand-in/src/areas/identity.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => e2e.standIn.reset());

declare global {
  interface Window {
    __nativeCalls: Array<[string, unknown]>;
    __emitNative(event: string, payload: unknown): void;
  }
}

// A shell bridge with a keychain that lives as long as the page's storage.
const FAKE_BRIDGE = `(() => {
  const listeners = new Map();
  window.__nativeCalls = [];
  const keychain = JSON.parse(sessionStorage.getItem("__fakeKeychain") || "{}");
  const answer = (command, args) => {
    if (command === "keychain_get") return keychain[args.key] ?? null;
    if (command === "keychain_set") keychain[args.key] = args.value;
    if (command === "keychain_delete") delete keychain[args.key];
    sessionStorage.setItem("__fakeKeychain", JSON.stringify(keychain));
    return null;
  };
  window.__KESTRO_NATIVE__ = {
    invoke: async (command, args) => { window.__nativeCalls.push([command, args === undefined ? null : args]); return answer(command, args); },
    listen: (event, handler) => {
      const set = listeners.get(event) || new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
  };
  window.__emitNative = (event, payload) => { for (const h of listeners.get(event) || []) h(payload); };
})();`;

const mailboxCode = (email: string) => latestMailboxCode(e2e.baseUrl, email);

async function browserSignIn(page: Page, target = "/login"): Promise<void> {
  await page.goto(e2e.baseUrl + target);
  await page.getByLabel("Email", { exact: true }).fill(DEMO_USER.email);
  await page.getByRole("button", { name: "Email me a sign-in link" }).click();
  await page.getByRole("heading", { name: "Check your inbox" }).waitFor();
  await page.getByPlaceholder("Code").fill(await mailboxCode(DEMO_USER.email));
  await page.getByRole("button", { name: "Continue", exact: true }).click();
}

const nativeCalls = (page: Page) => page.evaluate(() => window.__nativeCalls);
const callsOf = async (page: Page, command: string) =>
  (await nativeCalls(page)).filter(([c]) => c === command).map(([, args]) => args);

describe("desktop sign-in", () => {
  it("hands the sign-in to the browser and back through a one-time code", async () => {
    const shellContext = await e2e.newContext();
    await shellContext.addInitScript(FAKE_BRIDGE);
    const shell = await shellContext.newPage();
    await shell.goto(e2e.baseUrl + "/login");
    await shell.getByRole("button", { name: "Continue with Google" }).click();
    await expect.poll(() => callsOf(shell, "open_external"), POLL).toHaveLength(1);
    const [args] = await callsOf(shell, "open_external");
    const opened = new URL((args as { url: string }).url);
    expect(opened.pathname).toBe("/overlay-auth");
    expect(opened.searchParams.get("redirect_uri")).toBe("kestro://auth");
    const state = opened.searchParams.get("state")!;
    expect(state).toMatch(/^[0-9a-f-]{36}$/);

    // The system browser: not signed in yet, it signs in and lands back on /overlay-auth.
    const browser = await e2e.newPage();
    await browserSignIn(browser, opened.pathname + opened.search);
    const open = browser.getByRole("link", { name: "Open Kestro Overlay" });
    await open.waitFor();
    const target = new URL((await open.getAttribute("href"))!);
    expect(`${target.protocol}//${target.host}`).toBe("kestro://auth");
    expect(target.searchParams.get("state")).toBe(state);
    expect(target.searchParams.get("code")).toBeTruthy();
    await browser.screenshot({ path: "e2e/artifacts/overlay-auth-done.png" });

    // A stray link with another state first: ignored, and the sign-in under way survives it.
    const stray = new URL(target);
    stray.searchParams.set("state", "another-sign-in");
    stray.searchParams.set("code", "stray");
    await shell.evaluate((url) => window.__emitNative("auth-callback", url), stray.toString());
    await shell.waitForTimeout(500);
    expect(new URL(shell.url()).pathname).toBe("/login");

    // The shell forwards the real deep link: the page signs in and keeps the tokens in the keychain only.
    await shell.evaluate((url) => window.__emitNative("auth-callback", url), target.toString());
    await shell.waitForURL((url) => url.pathname === "/documents");
    await expect
      .poll(async () => (await callsOf(shell, "keychain_set")).map((a) => (a as { key: string }).key), POLL)
      .toEqual(["kestro.jwt", "kestro.refresh"]);
    const [access] = await callsOf(shell, "keychain_set");
    const stored = await shell.evaluate(() => JSON.stringify({ ...localStorage }));
    expect(stored).not.toContain((access as { value: string }).value);

    // The same deep link again does nothing: its state was consumed.
    // (Other tools talk to the shell meanwhile, e.g. the keyboard-language watch: only the
    // sign-in's own calls are counted.)
    const signInCalls = async () => (await nativeCalls(shell)).filter(([c]) => c.startsWith("keychain") || c === "open_external").length;
    const before = await signInCalls();
    await shell.evaluate((url) => window.__emitNative("auth-callback", url), target.toString());
    await shell.waitForTimeout(500);
    expect(await signInCalls()).toBe(before);
    const log = (await (await fetch(e2e.baseUrl + "/__control/log")).json()) as { entries: Array<{ path: string }> };
    expect(log.entries.filter((e) => e.path === "/v1/auth/overlay/exchange")).toHaveLength(1);

    // A reload (the app restarted) reads the session back from the keychain: still signed in.
    await shell.reload();
    await shell.waitForURL((url) => url.pathname === "/documents");
    await shell.getByRole("heading", { name: "Documents" }).waitFor(POLL);
    expect(await shell.evaluate(() => JSON.stringify({ ...localStorage }))).not.toContain("refresh");
  }, 120_000);

  it("refuses an /overlay-auth redirect to a web address", async () => {
    const page = await e2e.newPage();
    await browserSignIn(page, "/overlay-auth?redirect_uri=" + encodeURIComponent("https://evil.example/steal") + "&state=s");
    await page.getByText("Unsupported redirect target.").waitFor();
  });
});

describe("sign-in page", () => {
  it("offers 'Send another link' only after 30 s, and again 30 s after each resend", async () => {
    // The page's clock is fake; the stand-in's own resend limit would see only seconds.
    await fetch(e2e.baseUrl + "/__control/identity/settings", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ otpResendSeconds: 0 }),
    });
    const context = await e2e.newContext();
    const page = await context.newPage();
    await page.clock.install();
    await page.goto(e2e.baseUrl + "/login");
    await page.getByLabel("Email", { exact: true }).fill(DEMO_USER.email);
    // Stop the page's clock, so a busy machine's real seconds cannot run the countdown on.
    await page.clock.pauseAt(Date.now() + 1_000);
    await page.getByRole("button", { name: "Email me a sign-in link" }).click();
    await page.getByText("You can ask for another in 30s.").waitFor();
    await page.screenshot({ path: "e2e/artifacts/login-inbox.png" });
    const resend = page.getByRole("button", { name: "Send another link" });
    await page.clock.fastForward(29_000);
    await page.getByText("You can ask for another in 1s.").waitFor();
    expect(await resend.count()).toBe(0);
    await page.clock.fastForward(1_000);
    await resend.waitFor();
    // A resend starts the 30 s again.
    await resend.click();
    await page.getByText("Sent. Check your inbox again.").waitFor();
    await page.getByText("You can ask for another in 30s.").waitFor();
  });
});
