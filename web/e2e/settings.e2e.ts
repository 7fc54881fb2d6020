// The settings dialog in Chromium against the stand-in: every section, the profile
// picture, an API key's one-time secret, hotkeys, the interface language, devices,
// account deletion, the billing portal and the caret after closing.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ANON_KEY } from "../../stand-in/src/areas/identity.ts";
import { POLL, control, installSession, requestLog, seedUserSession, selectProseText, startE2E, type E2E } from "./harness.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

const shots = process.env.KESTRO_SCREENSHOTS;

async function signedInPage(profile: Record<string, unknown> = {}, viewport = { width: 1400, height: 900 }) {
  // Past the native-language prompt, so the app does not send the writer to onboarding.
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es", ...profile });
  const context = await e2e.browser.newContext({ viewport });
  const page = await context.newPage();
  await installSession(page, e2e.baseUrl, session);
  return { email, session, page, context };
}

const dialog = (page: Page) => page.getByRole("dialog", { name: "Settings" });

async function openSection(page: Page, tab: string) {
  await page.goto(`${e2e.baseUrl}/settings?tab=${tab}`);
  await dialog(page).waitFor();
  await page.locator(`[data-section="${tab}"]`).waitFor();
}

describe("the settings dialog", () => {
  it("shows every section; a hidden or unknown section opens General; the route leaves for the app", async () => {
    await control(e2e, "/__control/flags", { modules: { api: "on" } });
    const { page } = await signedInPage({ plan: "pro", wordCreditsBalance: 1200, name: "Ana Writer" });
    const sections = ["general", "billing", "usage", "notifications", "interface", "formatting", "memory", "hotkeys", "security", "privacy"];
    for (const tab of sections) {
      await openSection(page, tab);
      expect(new URL(page.url()).pathname).not.toBe("/settings");
      await page.waitForTimeout(300);
      if (shots) await page.screenshot({ path: path.join(shots, `settings-${tab}.png`) });
    }
    // Invite needs the referral programme or an active beta; it falls back to General.
    await page.goto(`${e2e.baseUrl}/settings?tab=invite`);
    await page.locator('[data-section="general"]').waitFor();
    await page.goto(`${e2e.baseUrl}/settings?tab=account`);
    await page.locator('[data-section="general"]').waitFor();
    const tabs = await dialog(page).getByRole("tab").allInnerTexts();
    expect(tabs).not.toContain("Invite");
    expect(tabs).toContain("Hotkeys");
  });

  it("on a 1180 px window has no Hotkeys section and shows General instead", async () => {
    const { page } = await signedInPage({}, { width: 1180, height: 800 });
    await page.goto(`${e2e.baseUrl}/settings?tab=hotkeys`);
    await page.locator('[data-section="general"]').waitFor();
    expect(await dialog(page).getByRole("tab").allInnerTexts()).not.toContain("Hotkeys");
    if (shots) await page.screenshot({ path: path.join(shots, "settings-narrow.png") });
  });

  it("fills a phone screen with the sections as a strip above the content", async () => {
    const { page } = await signedInPage({}, { width: 400, height: 800 });
    await openSection(page, "security");
    const box = await dialog(page).boundingBox();
    expect(box).toMatchObject({ x: 0, y: 0, width: 400, height: 800 });
    if (shots) await page.screenshot({ path: path.join(shots, "settings-phone.png") });
  });

  it("after Escape, the next document opened gets the caret", async () => {
    const { email, page } = await signedInPage({ nativeLanguage: "es" });
    await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Essay", content: "<p>First words.</p>" }] });
    await openSection(page, "general");
    await page.keyboard.press("Escape");
    await dialog(page).waitFor({ state: "detached" });
    await page.goto(`${e2e.baseUrl}/documents`);
    await page.getByText("Essay", { exact: true }).click();
    await page.locator(".kestro-prose").locator("text=First words.").waitFor();
    await expect.poll(() => page.evaluate(() => document.activeElement?.classList.contains("kestro-prose") ?? false), POLL).toBe(true);
  });

  it("Ctrl+, with the caret in the prose opens Settings, leaves the text as it was and gives the caret back on Escape", async () => {
    const { email, page } = await signedInPage();
    const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Essay", content: "<p>First words.</p>" }] })).json()) as {
      documents: Array<{ id: string }>;
    };
    await page.goto(`${e2e.baseUrl}/documents/${seeded.documents[0]!.id}`);
    await page.locator(".kestro-prose[contenteditable=true]").getByText("First words.").click();
    await selectProseText(page, "words");
    await expect.poll(() => page.evaluate(() => document.activeElement?.classList.contains("kestro-prose") ?? false), POLL).toBe(true);
    await page.keyboard.press("Control+Comma");
    await page.locator('[data-section="general"]').waitFor();
    // The selected word was neither replaced nor given the editor's own formatting of the key.
    expect(await page.locator(".kestro-prose").innerHTML()).toBe("<p>First words.</p>");
    // Closing gives the writer the text back as it was: focused, the word still selected.
    await page.keyboard.press("Escape");
    await dialog(page).waitFor({ state: "detached" });
    await expect.poll(() => page.evaluate(() => document.activeElement?.classList.contains("kestro-prose") ?? false), POLL).toBe(true);
    await page.keyboard.type("data");
    await expect.poll(() => page.locator(".kestro-prose").innerHTML(), POLL).toBe("<p>First data.</p>");
  });
});

describe("profile", () => {
  it("a 4000 × 3000 picture is saved as a 256 × 256 JPEG; removing it saves null", async () => {
    const { page } = await signedInPage({ name: "Ana" });
    await openSection(page, "general");
    await dialog(page).getByRole("button", { name: "Manage" }).click();
    const png = await page.evaluate(async () => {
      const canvas = document.createElement("canvas");
      canvas.width = 4000;
      canvas.height = 3000;
      const context = canvas.getContext("2d")!;
      context.fillStyle = "#c33";
      context.fillRect(0, 0, 4000, 3000);
      context.fillStyle = "#33c";
      context.fillRect(500, 0, 3000, 3000);
      return canvas.toDataURL("image/png");
    });
    await page.locator('[data-testid="avatar-file"]').setInputFiles({
      name: "big.png",
      mimeType: "image/png",
      buffer: Buffer.from(png.split(",")[1]!, "base64"),
    });
    await dialog(page).locator("img.ks-avatar").waitFor();
    await dialog(page).getByRole("button", { name: "Save", exact: true }).click();
    await page.getByText("Profile updated").first().waitFor();
    const patch = (await requestLog(e2e)).filter((e) => e.method === "PATCH" && e.path === "/v1/users/me").at(-1)!;
    const avatar = (patch.body as { avatarUrl: string }).avatarUrl;
    expect(avatar.startsWith("data:image/jpeg;base64,")).toBe(true);
    const size = await page.evaluate(async (src) => {
      const image = new Image();
      image.src = src;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = 256;
      canvas.height = 256;
      const context = canvas.getContext("2d")!;
      context.drawImage(image, 0, 0);
      // The centre square was all blue: the red side bands are cropped away.
      const [r, , b] = context.getImageData(2, 128, 1, 1).data;
      return { width: image.naturalWidth, height: image.naturalHeight, blueEdge: b! > 150 && r! < 100 };
    }, avatar);
    expect(size).toEqual({ width: 256, height: 256, blueEdge: true });
    if (shots) await page.screenshot({ path: path.join(shots, "settings-general-card-avatar.png") });

    await dialog(page).getByRole("button", { name: "Manage" }).click();
    await dialog(page).getByRole("button", { name: "Remove photo" }).click();
    await dialog(page).getByRole("button", { name: "Save", exact: true }).click();
    await expect
      .poll(async () => (await requestLog(e2e)).filter((e) => e.method === "PATCH" && e.path === "/v1/users/me").at(-1)?.body, POLL)
      .toEqual({ name: "Ana", avatarUrl: null });
  });
});

describe("API keys", () => {
  it("shows a new key's secret once; it is gone after reopening and in neither storage nor any later request", async () => {
    await control(e2e, "/__control/flags", { modules: { api: "on" } });
    const { page } = await signedInPage();
    const sent: string[] = [];
    page.on("request", (request) => sent.push(`${request.url()} ${JSON.stringify(request.headers())} ${request.postData() ?? ""}`));
    await openSection(page, "security");
    await dialog(page).getByRole("button", { name: "Create API key" }).click();
    const shown = page.locator('[data-testid="api-key-secret"] code');
    await shown.waitFor();
    const secret = (await shown.innerText()).trim();
    expect(secret).toMatch(/^kst_/);
    if (shots) await page.screenshot({ path: path.join(shots, "settings-security-secret.png") });
    const requestsBefore = sent.length;
    await page.keyboard.press("Escape");
    await dialog(page).waitFor({ state: "detached" });
    await openSection(page, "security");
    await dialog(page).getByText("My API key").waitFor();
    expect(await page.locator('[data-testid="api-key-secret"]').count()).toBe(0);
    const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
    expect(stored).not.toContain(secret);
    expect(sent.slice(requestsBefore).filter((line) => line.includes(secret))).toEqual([]);
    expect(JSON.stringify(await requestLog(e2e))).not.toContain(secret);
  });
});

describe("hotkeys", () => {
  it("a recorded hotkey works; Escape while recording changes nothing", async () => {
    const { page } = await signedInPage();
    await openSection(page, "hotkeys");
    const row = dialog(page).locator('[data-action="newDocument"]');
    await row.click();
    await row.getByText("RECORDING...").waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => row.locator("kbd").allInnerTexts(), POLL).toEqual(["Mod", "Shift", "D"]);
    await dialog(page).waitFor();
    await row.click();
    await page.keyboard.down("Shift");
    await row.getByText("RECORDING...").waitFor();
    await page.keyboard.up("Shift");
    await page.keyboard.press("Control+Shift+Minus");
    await expect.poll(() => row.locator("kbd").allInnerTexts(), POLL).toEqual(["Mod", "Shift", "-"]);
    if (shots) await page.screenshot({ path: path.join(shots, "settings-hotkeys-recorded.png") });
    await page.keyboard.press("Escape");
    await dialog(page).waitFor({ state: "detached" });
    await page.keyboard.press("Control+Shift+Minus");
    await page.waitForURL((url) => url.pathname.startsWith("/documents/"), POLL);
  });

  it("Ctrl+K on save warns and keeps Mod+S", async () => {
    const { page } = await signedInPage();
    await openSection(page, "hotkeys");
    const row = dialog(page).locator('[data-action="save"]');
    await row.click();
    await page.keyboard.press("Control+k");
    await page.getByText("Hotkey already in use").first().waitFor();
    expect(await row.locator("kbd").allInnerTexts()).toEqual(["Mod", "S"]);
  });
});

describe("interface and notifications", () => {
  it("Русский switches the app and survives a reload", async () => {
    const { page } = await signedInPage();
    await openSection(page, "interface");
    await dialog(page).getByRole("radio", { name: "Русский" }).click();
    await page.getByRole("dialog", { name: "Настройки" }).waitFor();
    await page.reload();
    await page.goto(`${e2e.baseUrl}/settings?tab=interface`);
    await page.getByRole("dialog", { name: "Настройки" }).getByRole("tab", { name: "Интерфейс" }).waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "settings-interface-ru.png") });
  });

  it("a notification switch whose save fails springs back", async () => {
    const { page } = await signedInPage();
    await openSection(page, "notifications");
    const emailSwitch = dialog(page).locator('tr[data-category="billing"] [role="switch"]').nth(1);
    await expect.poll(() => emailSwitch.getAttribute("aria-checked"), POLL).toBe("true");
    await control(e2e, "/__control/fail", { path: "/v1/notification-preferences", method: "PUT", kind: "status", status: 500 });
    await emailSwitch.click();
    await page.getByText("Could not save").first().waitFor();
    await expect.poll(() => emailSwitch.getAttribute("aria-checked"), POLL).toBe("true");
    await emailSwitch.click();
    await expect.poll(() => emailSwitch.getAttribute("aria-checked"), POLL).toBe("false");
    const put = (await requestLog(e2e)).filter((e) => e.method === "PUT").at(-1)!;
    expect(Object.values((put.body as { preferences: Record<string, unknown> }).preferences).every((c) => JSON.stringify(c) === '{"email":false}')).toBe(true);
  });
});

describe("security", () => {
  it("a second browser's session is listed and can be revoked; it is signed out", async () => {
    const { email, page } = await signedInPage();
    const other = await e2e.browser.newContext({ viewport: { width: 1400, height: 900 } });
    const otherPage = await other.newPage();
    // The same account in a second browser, signed in on its own.
    const res = await fetch(e2e.baseUrl + "/auth/v1/token?grant_type=password", {
      method: "POST",
      headers: { apikey: ANON_KEY, "content-type": "application/json" },
      body: JSON.stringify({ email, password: "correct-horse-battery" }),
    });
    await installSession(otherPage, e2e.baseUrl, await res.text());
    await otherPage.goto(`${e2e.baseUrl}/documents`);
    await otherPage.getByRole("button", { name: "Account" }).waitFor();

    await openSection(page, "security");
    await dialog(page).getByText("2 active sessions").waitFor();
    expect(await dialog(page).getByRole("button", { name: /^Revoke session/ }).count()).toBe(1);
    if (shots) await page.screenshot({ path: path.join(shots, "settings-security-sessions.png") });
    await dialog(page).getByRole("button", { name: /^Revoke session/ }).click();
    await dialog(page).getByText("1 active session").waitFor();
    expect(await dialog(page).getByRole("button", { name: "Sign out everywhere else" }).isDisabled()).toBe(true);
    await otherPage.reload();
    await otherPage.waitForURL((url) => url.pathname === "/login", POLL);
  });

  it('"Delete account" waits for the exact phrase, then closes the account', async () => {
    const { email, page } = await signedInPage();
    await openSection(page, "privacy");
    await dialog(page).getByRole("button", { name: "Delete account" }).click();
    const confirm = page.getByRole("alertdialog");
    const button = confirm.getByRole("button", { name: "DELETE ACCOUNT" });
    await confirm.getByRole("textbox").fill("delete my account");
    expect(await button.isDisabled()).toBe(true);
    if (shots) await page.screenshot({ path: path.join(shots, "settings-privacy-delete.png") });
    await confirm.getByRole("textbox").fill("DELETE MY ACCOUNT");
    await button.click();
    await expect.poll(async () => (await requestLog(e2e)).some((e) => e.method === "DELETE" && e.path === "/v1/me/account" && e.status === 204), POLL).toBe(true);
    const login = await fetch(e2e.baseUrl + "/v1/auth/login", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email, password: "correct-horse-battery" }),
    });
    expect(login.status).toBe(200);
    const token = ((await login.json()) as { data: { tokens: { accessToken: string } } }).data.tokens.accessToken;
    const me = await fetch(e2e.baseUrl + "/v1/auth/me", { headers: { authorization: `Bearer ${token}` } });
    expect(me.status).toBe(401);
  });
});

describe("billing", () => {
  it('"Manage subscription" shows the message for a free user and opens the portal for a paid one', async () => {
    const free = await signedInPage({ plan: "free" });
    await openSection(free.page, "billing");
    await dialog(free.page).getByRole("button", { name: "Manage subscription" }).click();
    await free.page.getByText("No subscription to manage.").waitFor();

    const paid = await signedInPage({ plan: "pro", subscription: { status: "active", renewsAt: null, cancelAtPeriodEnd: false } });
    await openSection(paid.page, "billing");
    const [popup] = await Promise.all([
      paid.context.waitForEvent("page"),
      dialog(paid.page).getByRole("button", { name: "Manage subscription" }).click(),
    ]);
    await popup.waitForURL((url) => url.pathname.startsWith("/__fake-portal/"), POLL);
    expect(await popup.evaluate(() => window.opener)).toBe(null);

    await openSection(paid.page, "usage");
    await dialog(paid.page).locator("[data-category]").first().waitFor();
    if (shots) await paid.page.screenshot({ path: path.join(shots, "settings-usage-cards.png") });
  });
});
