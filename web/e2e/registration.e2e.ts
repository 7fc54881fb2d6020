// Registration and recovery in Chromium against the stand-in and its mailbox: a new
// address through the e-mailed link, the same address again, a password sign-up, a
// forgotten password, the confirm-e-mail banner and invite links.
import path from "node:path";
import crypto from "node:crypto";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { POLL, control, installSession, requestLog, seedUserSession, startE2E, type E2E } from "./harness.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

const shots = process.env.KESTRO_SCREENSHOTS;
const freshEmail = () => `new-${crypto.randomUUID().slice(0, 8)}@kestro.test`;

async function latestMail(email: string): Promise<{ link: string; subject: string }> {
  const deadline = Date.now() + POLL.timeout;
  for (;;) {
    const res = await control(e2e, `/__control/mailbox?email=${encodeURIComponent(email)}`);
    const { messages } = (await res.json()) as { messages: Array<{ link: string; subject: string }> };
    if (messages.length > 0) return messages.at(-1)!;
    if (Date.now() > deadline) throw new Error(`no mail to ${email}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function newPage() {
  const context = await e2e.browser.newContext({ viewport: { width: 1280, height: 860 } });
  return { context, page: await context.newPage() };
}

describe("registration", () => {
  it("a new address registers through the mailbox link and lands in the app; again, it is already registered", async () => {
    const email = freshEmail();
    const { page } = await newPage();
    await page.goto(`${e2e.baseUrl}/register?ref=abcd2345`);
    await page.getByRole("heading", { name: "Before you sign up" }).waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "register.png") });
    await page.getByLabel("Email").fill(email);
    await page.getByRole("button", { name: "Sign up", exact: true }).click();
    await page.getByRole("heading", { name: "Check your email" }).waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "register-check-email.png") });
    const register = (await requestLog(e2e)).find((e) => e.path === "/v1/auth/passwordless/register")!;
    expect(register.body).toMatchObject({ email, referralCode: "ABCD2345" });
    expect(await page.evaluate(() => document.cookie)).toContain("kestro_ref=ABCD2345");

    const mail = await latestMail(email);
    await page.goto(mail.link);
    // A new writer goes through onboarding first: signed in, inside the app.
    await page.waitForURL((url) => url.pathname === "/onboarding", POLL);
    const me = (await requestLog(e2e)).filter((e) => e.path === "/v1/auth/confirm" && e.status === 200);
    expect(me.length).toBe(1);

    const again = await newPage();
    await again.page.goto(`${e2e.baseUrl}/register`);
    await again.page.getByLabel("Email").fill(email);
    await again.page.getByRole("button", { name: "Sign up", exact: true }).click();
    await again.page.getByText(`${email} already has an account`).waitFor();
    if (shots) await again.page.screenshot({ path: path.join(shots, "register-already.png") });
  });

  it("with passwords on and no confirmation first, a password sign-up signs in at once; a short password is refused first", async () => {
    await control(e2e, "/__control/flags", { runtime: { passwordLoginEnabled: true } });
    await control(e2e, "/__control/registration", { confirmFirst: false });
    const email = freshEmail();
    const { page } = await newPage();
    await page.goto(`${e2e.baseUrl}/register`);
    await page.getByRole("button", { name: "Set a password instead" }).click();
    await page.getByLabel("Email").fill(email);
    await page.getByLabel("Password").fill("short");
    await page.getByRole("button", { name: "Sign up", exact: true }).click();
    await page.getByText("Password must be at least 8 characters.").waitFor();
    expect((await requestLog(e2e)).some((e) => e.path === "/v1/auth/register")).toBe(false);
    await page.getByLabel("Password").fill("long-enough-pass");
    await page.getByRole("button", { name: "Sign up", exact: true }).click();
    await page.waitForURL((url) => url.pathname === "/onboarding", POLL);
  });
});

describe("registration with handed-over text", () => {
  it("quotes the text, and the new account opens it as its first document", async () => {
    // A session at once (no confirmation first), outside beta mode, where an unconfirmed address may use the app.
    await control(e2e, "/__control/registration", { confirmFirst: false });
    await control(e2e, "/__control/flags", { runtime: { betaModeEnabled: false } });
    const text = "Texto que quiero mejorar antes de enviarlo a la revista.";
    const d = Buffer.from(JSON.stringify({ t: text, s: "esl-writing-tool" }), "utf8").toString("base64url");
    const email = freshEmail();
    const { page } = await newPage();
    await page.goto(`${e2e.baseUrl}/register#d=${d}`);
    await page.getByRole("heading", { name: "Your text is waiting" }).waitFor();
    await page.getByText(`“${text}”`).waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "register-handoff.png") });
    await page.getByLabel("Email").fill(email);
    await page.getByRole("button", { name: "Open it in the editor" }).click();
    await page.waitForURL((url) => url.pathname.startsWith("/documents/"), POLL);
    await page.locator(".kestro-prose").getByText(text).waitFor();
  });
});

describe("recovery", () => {
  it("a forgotten password is reset through the mailed link; mismatched passwords send nothing", async () => {
    const { email } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es" });
    const { page } = await newPage();
    await page.goto(`${e2e.baseUrl}/forgot-password`);
    if (shots) await page.screenshot({ path: path.join(shots, "forgot-password.png") });
    await page.getByLabel("Email").fill(email);
    await page.getByRole("button", { name: "Send reset link" }).click();
    await page.getByText("If this email exists, a reset link has been sent.").waitFor();

    const mail = await latestMail(email);
    await page.goto(mail.link);
    await page.waitForURL((url) => url.pathname === "/auth/reset-password", POLL);
    await page.getByLabel("Password", { exact: true }).fill("brand-new-password");
    await page.getByLabel("Confirm password").fill("brand-new-passw0rd");
    await page.getByRole("button", { name: "Update password" }).click();
    await page.getByText("Passwords do not match.").waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "reset-password-mismatch.png") });
    expect((await requestLog(e2e)).some((e) => e.path === "/v1/auth/reset-password")).toBe(false);

    await page.getByLabel("Confirm password").fill("brand-new-password");
    await page.getByRole("button", { name: "Update password" }).click();
    await page.getByText("Password updated.").waitFor();
    const login = await fetch(e2e.baseUrl + "/v1/auth/login", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email, password: "brand-new-password" }),
    });
    expect(login.status).toBe(200);
  });

  it("the reset page without a session sends the writer to sign-in with the expired-link message", async () => {
    const { page } = await newPage();
    await page.goto(`${e2e.baseUrl}/auth/reset-password`);
    await page.waitForURL((url) => url.pathname === "/login" && url.searchParams.get("error") === "reset_link_expired", POLL);
  });
});

describe("confirming the address", () => {
  it("the banner resends a link that confirms the address, and then goes away", async () => {
    // In beta mode an unconfirmed address waits on the beta page; outside it, the app shows the banner.
    await control(e2e, "/__control/flags", { runtime: { betaModeEnabled: false } });
    const { session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es", emailVerified: false });
    const email = (JSON.parse(session) as { user: { email: string } }).user.email;
    const { page } = await newPage();
    await installSession(page, e2e.baseUrl, session);
    await page.goto(`${e2e.baseUrl}/documents`);
    const banner = page.getByText(`Confirm your email (${email})`);
    await banner.waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "confirm-email-banner.png") });
    await page.getByRole("button", { name: "Resend link" }).click();
    await page.getByText("Sent — check your inbox.").waitFor();
    const mail = await latestMail(email);
    expect(new URL(mail.link).pathname).toBe("/auth/verify-email");
    await page.goto(mail.link);
    await page.getByRole("heading", { name: "Email confirmed" }).waitFor();
    await page.waitForURL((url) => url.pathname === "/documents", POLL);
    await page.getByRole("link", { name: "New document" }).first().waitFor();
    expect(await banner.count()).toBe(0);
  });

  it("an expired verification link says so", async () => {
    const { page } = await newPage();
    await page.goto(`${e2e.baseUrl}/auth/verify-email?token=nope`);
    await page.getByRole("heading", { name: "Link expired" }).waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "verify-email-expired.png") });
  });

  it("a one-tap link waits for Continue before it is used", async () => {
    const { page } = await newPage();
    await page.goto(`${e2e.baseUrl}/auth/confirm?token_hash=abc&type=magiclink`);
    await page.getByRole("button", { name: "Continue" }).waitFor();
    expect((await requestLog(e2e)).some((e) => e.path === "/auth/v1/verify")).toBe(false);
    if (shots) await page.screenshot({ path: path.join(shots, "confirm-link-continue.png") });
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByText("This sign-in link has expired").waitFor();
  });

  it("a legacy account asks for a sign-in link", async () => {
    const { email } = await seedUserSession(e2e.baseUrl, { legacySignupYear: 2021 });
    const { page } = await newPage();
    await page.goto(`${e2e.baseUrl}/legacy/activate?email=${encodeURIComponent(email)}`);
    await page.getByRole("heading", { name: "Welcome back to Kestro" }).waitFor();
    expect(await page.getByLabel("Email").inputValue()).toBe(email);
    if (shots) await page.screenshot({ path: path.join(shots, "legacy-activate.png") });
    await page.getByRole("button", { name: "Email me a sign-in link" }).click();
    await page.getByRole("heading", { name: "Check your inbox" }).waitFor();
    expect((await latestMail(email)).subject).toMatch(/sign-in link/);
  });
});

describe("invite links", () => {
  it.each([
    ["inv-abc123", "/register?code=INV-ABC123"],
    ["abcd2345", "/register?ref=ABCD2345"],
    ["abcdefgo", "/register"],
  ])("/r/%s goes to %s", async (code, target) => {
    const { page } = await newPage();
    await page.goto(`${e2e.baseUrl}/r/${code}`);
    await page.waitForURL((url) => url.pathname + url.search === target, POLL);
  });
});
