// The shell's widgets in Chromium against the stand-in: notifications live from the
// stream, a bug report from ? then b, the help menu's release notes and tour, the beta
// page and the public roadmap.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, POLL, requestLog, seedUserSession, startE2E, visible, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

async function signedIn(profile: Record<string, unknown> = {}, viewport = { width: 1400, height: 900 }, path = "/documents") {
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "ru", ...profile });
  const context = await e2e.browser.newContext({ viewport });
  const page = await context.newPage();
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}${path}`);
  return { email, page, context };
}

const bell = (page: Page) => page.getByTestId("notification-bell");

describe("notifications", () => {
  it("a high-priority event toasts with View for an in-app path, without it for an outside URL, and the bell counts", async () => {
    const { email, page } = await signedIn();
    await bell(page).waitFor();
    // The stream starts once the page is idle.
    await expect.poll(async () => ((await (await control(e2e, "/__control/notifications/stream")).json()) as { open: number }).open, POLL).toBe(1);
    await control(e2e, "/__control/notifications/emit", { email, title: "Export ready", body: "Your PDF is ready.", priority: "high", payload: { actionUrl: "/documents" } });
    const toast = page.getByText("Export ready").first();
    await toast.waitFor();
    const viewButtons = page.locator(".kestro-toast__action", { hasText: "View" });
    await expect(visible(viewButtons.first())).resolves.toBe(true);
    await expect.poll(() => bell(page).getAttribute("aria-label"), POLL).toBe("Notifications, 1 unread");
    if (shots) await page.screenshot({ path: path.join(shots, "notifications-toast.png") });

    await control(e2e, "/__control/notifications/emit", { email, title: "Read the guide", priority: "high", payload: { actionUrl: "https://evil.example/phish" } });
    await page.getByText("Read the guide").first().waitFor();
    await expect(viewButtons.count()).resolves.toBe(1);
    await expect.poll(() => bell(page).getAttribute("aria-label"), POLL).toBe("Notifications, 2 unread");

    await bell(page).click();
    const popover = page.getByRole("dialog", { name: "Notifications" });
    await popover.getByText("Read the guide").waitFor();
    await popover.getByText("Export ready").waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "notifications-bell.png") });
    await popover.getByRole("button", { name: "Mark all" }).click();
    await expect.poll(() => bell(page).getAttribute("aria-label"), POLL).toBe("Notifications");
  });

  it("shows older notifications page by page", async () => {
    const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "ru" });
    for (let i = 1; i <= 23; i++) await control(e2e, "/__control/notifications/emit", { email, title: `Notice ${i}` });
    const page = await (await e2e.browser.newContext({ viewport: { width: 1400, height: 900 } })).newPage();
    await installSession(page, e2e.baseUrl, session);
    await page.goto(`${e2e.baseUrl}/documents`);
    await expect.poll(() => bell(page).getAttribute("aria-label"), POLL).toBe("Notifications, 23 unread");
    await bell(page).click();
    const popover = page.getByRole("dialog", { name: "Notifications" });
    await popover.getByText("Notice 23", { exact: true }).waitFor();
    await expect(popover.locator(".kn-item").count()).resolves.toBe(20);
    await popover.getByRole("button", { name: "Show older" }).click();
    await popover.getByText("Notice 1", { exact: true }).waitFor();
    await expect(popover.locator(".kn-item").count()).resolves.toBe(23);
    await expect(popover.getByRole("button", { name: "Show older" }).count()).resolves.toBe(0);
    await popover.locator(".kn-list").evaluate((list) => list.scrollTo(0, list.scrollHeight));
    if (shots) await page.screenshot({ path: path.join(shots, "notifications-older.png") });
  });

  it("an unfixable 401 on the stream stops it instead of retrying every second", async () => {
    await control(e2e, "/__control/notifications/stream", { status: 401, count: 50 });
    const { page } = await signedIn();
    await bell(page).waitFor();
    await page.waitForTimeout(6000);
    const streams = (await requestLog(e2e)).filter((entry) => entry.path === "/v1/notifications/stream");
    // One request and the one retry after the session refresh, then nothing.
    expect(streams.length).toBeLessThanOrEqual(2);
  });
});

describe("feedback", () => {
  it("a bug report from ? then b reaches the stand-in with no token in its page address", async () => {
    const { page } = await signedIn({}, undefined, "/documents?code=secret-code&state=xyz#access_token=eyJabc.eyJdef.sig");
    await page.getByRole("heading", { name: "Documents" }).first().waitFor();
    await page.locator("body").click({ position: { x: 600, y: 600 } });
    await page.keyboard.press("Shift+Slash");
    await page.keyboard.press("b");
    const panel = page.getByRole("dialog", { name: "Report a bug" });
    await panel.waitFor();
    await panel.getByLabel("Title").fill("Export button");
    await panel.getByLabel("Description").fill("Nothing happens when I export.");
    await panel.getByLabel("Steps to reproduce").fill("Open a document, press Export.");
    if (shots) await page.screenshot({ path: path.join(shots, "feedback-panel.png") });
    await panel.getByRole("button", { name: "Submit" }).click();
    await page.getByText("Thank you! Your report was submitted.").waitFor();
    await expect(visible(panel, 1000)).resolves.toBe(false);
    const { reports } = (await (await control(e2e, "/__control/feedback")).json()) as { reports: Array<{ body: Record<string, unknown> }> };
    expect(reports).toHaveLength(1);
    const body = reports[0]!.body;
    expect(body).toMatchObject({ type: "bug", source: "app", title: "Export button", steps: "Open a document, press Export." });
    expect("email" in body).toBe(false);
    const url = (body.context as { url: string }).url;
    expect(url).not.toMatch(/secret-code|xyz|eyJ|access_token/);
    expect(url).toContain("/documents?code=[redacted]");
  });
});

describe("get-started checklist", () => {
  it("opens by itself once for a new account without taking focus, and never again after closing", async () => {
    await control(e2e, "/__control/flags", { runtime: { checklistAutoOpenEnabled: true } });
    const { page } = await signedIn({ createdAt: new Date().toISOString() });
    const checklist = page.getByTestId("checklist");
    await checklist.waitFor();
    await expect(checklist.getByRole("button").filter({ hasText: "Upgrade paragraph with Razudeva" }).count()).resolves.toBe(1);
    // Opening by itself leaves focus where it was.
    await expect(page.evaluate(() => document.activeElement?.closest("[data-testid=checklist]") === null)).resolves.toBe(true);
    if (shots) await page.screenshot({ path: path.join(shots, "checklist-auto.png") });
    await page.keyboard.press("Escape");
    await expect(visible(checklist, 1000)).resolves.toBe(false);
    await page.reload();
    await page.locator("[data-tour-id=get-started-checklist]").waitFor();
    await page.waitForTimeout(2500);
    await expect(checklist.count()).resolves.toBe(0);
    // By hand it still opens, and a step leads to its tool.
    await page.locator("[data-tour-id=get-started-checklist]").click();
    await checklist.getByRole("button", { name: /Paraphrase a sentence/ }).click();
    await page.waitForURL((url) => /^\/documents\/(?!new$)[^/]+$/.test(url.pathname), POLL);
  });

  it("an account older than 14 days never gets it by itself", async () => {
    await control(e2e, "/__control/flags", { runtime: { checklistAutoOpenEnabled: true } });
    const { page } = await signedIn({ createdAt: new Date(Date.now() - 15 * 86_400_000).toISOString() });
    await page.locator("[data-tour-id=get-started-checklist]").waitFor();
    await page.waitForTimeout(2500);
    await expect(page.getByTestId("checklist").count()).resolves.toBe(0);
  });
});

describe("help menu", () => {
  it("shows a dot until What's New? is opened; the tour walks its five steps at 1280 px", async () => {
    const { email, page } = await signedIn({}, { width: 1280, height: 800 });
    const help = page.getByTestId("help-menu");
    await help.waitFor();
    await expect(visible(page.getByTestId("help-dot"))).resolves.toBe(true);
    await help.click();
    await page.getByRole("menuitem", { name: /What's New\?/ }).click();
    const notes = page.getByRole("dialog", { name: "What's New?" });
    await notes.getByText("v1.6.0").waitFor();
    await notes.getByRole("button", { name: "Details" }).first().click();
    await notes.getByText("Command palette: press Ctrl+K").waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "whats-new.png") });
    await page.keyboard.press("Escape");
    await expect(visible(page.getByTestId("help-dot"), 1000)).resolves.toBe(false);
    await page.reload();
    await help.waitFor();
    await expect(visible(page.getByTestId("help-dot"), 1500)).resolves.toBe(false);

    await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Tour doc", content: "<p>Words.</p>" }] });
    await help.click();
    await page.getByRole("menuitem", { name: "Interactive Tour" }).click();
    const card = page.getByTestId("tour-card");
    await card.waitFor();
    const titles: string[] = [];
    while (titles.length < 6 && (await visible(card, 1500))) {
      titles.push(await card.locator("h2").innerText());
      if (shots) await page.screenshot({ path: path.join(shots, `tour-step-${titles.length - 1}.png`) });
      await card.getByRole("button", { name: /^(Next|Done)$/ }).click();
    }
    expect(titles).toEqual(["Your writing canvas", "Smart formatting", "Your writing tools", "Create a new document", "Your first wins"]);
    await expect(visible(card, 1000)).resolves.toBe(false);
  });
});

describe("beta access", () => {
  it("a waitlisted writer lands on /beta, and a lower-case code goes out upper-case", async () => {
    await control(e2e, "/__control/flags", { runtime: { betaModeEnabled: true } });
    const { page } = await signedIn({ betaStatus: "beta_waitlist", emailVerified: true }, undefined, "/documents");
    await page.waitForURL((url) => url.pathname === "/beta", POLL);
    const field = page.getByRole("textbox", { name: "Have an invite code?" });
    await field.fill("wrong-code");
    await page.getByRole("button", { name: "Enter" }).click();
    await page.getByText("Invalid or already used code").waitFor();
    await field.fill("kestro-welcome");
    await expect(field.inputValue()).resolves.toBe("KESTRO-WELCOME");
    if (shots) await page.screenshot({ path: path.join(shots, "beta-page.png") });
    await page.getByRole("button", { name: "Enter" }).click();
    await page.waitForURL((url) => url.pathname !== "/beta", POLL);
    const redeems = (await requestLog(e2e)).filter((entry) => entry.path === "/v1/beta/redeem-invite");
    expect(redeems.map((r) => (r.body as { code: string }).code)).toEqual(["WRONG-CODE", "KESTRO-WELCOME"]);
  });

  it("a server failure shows the error and lets the writer retry the same code", async () => {
    await control(e2e, "/__control/flags", { runtime: { betaModeEnabled: true } });
    const { page } = await signedIn({ betaStatus: "beta_waitlist", emailVerified: true }, undefined, "/beta");
    await control(e2e, "/__control/fail", { path: "/v1/beta/redeem-invite", kind: "status", status: 503 });
    await page.getByRole("textbox", { name: "Have an invite code?" }).fill("kestro-welcome");
    await page.getByRole("button", { name: "Enter" }).click();
    await page.getByText("Could not check the code right now. Please try again.").waitFor();
    await expect(page.getByText("Invalid or already used code").count()).resolves.toBe(0);
    await page.getByRole("button", { name: "Enter" }).click();
    await page.waitForURL((url) => url.pathname !== "/beta", POLL);
  });

  it("an active beta writer generates an invite link in settings", async () => {
    await control(e2e, "/__control/flags", { runtime: { betaModeEnabled: true, betaInviteEnabled: true } });
    const { page } = await signedIn({ betaStatus: "beta_active" }, undefined, "/settings?tab=invite");
    const slots = page.getByTestId("invite-slot");
    await expect.poll(() => slots.count(), POLL).toBe(3);
    await slots.first().getByRole("button", { name: "Generate" }).click();
    await slots.first().getByText(/^Code KESTRO-/).waitFor();
    await expect(slots.first().getByRole("textbox").inputValue()).resolves.toMatch(/\/r\/KESTRO-[0-9A-F]{5}$/);
    if (shots) await page.screenshot({ path: path.join(shots, "settings-invite.png") });
  });
});

describe("the public roadmap", () => {
  it("works signed out (voting asks to sign in) and signed in; a failed vote springs back", async () => {
    const anonymous = await e2e.newPage();
    await anonymous.goto(`${e2e.baseUrl}/roadmap`);
    await anonymous.getByRole("heading", { name: "Roadmap & feature requests" }).waitFor();
    await anonymous.getByRole("link", { name: "Zotero group libraries" }).waitFor();
    // Titles are text: the seeded markup shows as typed, never as an element.
    await anonymous.getByRole("link", { name: "Dark <script>alert(1)</script> theme for PDFs" }).waitFor();
    if (shots) await anonymous.screenshot({ path: path.join(shots, "roadmap-signed-out.png") });
    await anonymous.getByTestId("vote").first().click();
    await anonymous.waitForURL((url) => url.pathname === "/login" && url.searchParams.get("redirect") === "/roadmap", POLL);

    const { page } = await signedIn({}, undefined, "/roadmap");
    const card = page.getByTestId("roadmap-post").filter({ hasText: "Zotero group libraries" });
    const vote = card.getByTestId("vote");
    await vote.waitFor();
    const before = Number(await vote.innerText());
    await vote.click();
    await expect.poll(async () => Number(await vote.innerText()), POLL).toBe(before + 1);
    await expect(vote.getAttribute("aria-pressed")).resolves.toBe("true");

    await control(e2e, "/__control/fail", { path: "/v1/roadmap/posts/:id/vote", method: "DELETE", kind: "status", status: 500, delayMs: 0 });
    await vote.click();
    await page.getByText("Could not save your vote. Please try again.").waitFor();
    await expect.poll(async () => Number(await vote.innerText()), POLL).toBe(before + 1);
    await expect(vote.getAttribute("aria-pressed")).resolves.toBe("true");

    await card.getByRole("link", { name: "Zotero group libraries" }).click();
    await page.getByRole("heading", { name: "Zotero group libraries" }).waitFor();
    await page.getByRole("textbox", { name: "Add a comment…" }).fill("Please <b>soon</b>");
    await page.getByRole("button", { name: "Comment" }).click();
    await page.getByText("Please <b>soon</b>").waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "roadmap-post.png") });
  });
});
