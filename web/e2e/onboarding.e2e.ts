// A new account's first minutes: the onboarding wizard on a wide window, the compact
// gate on a narrow one, the native-language prompt, and a marketing hand-off that
// becomes the writer's document.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { control, installSession, latestMailboxCode, POLL, requestLog, seedUserSession, startE2E, visible, type E2E } from "./harness.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

const shots = process.env.KESTRO_SCREENSHOTS;
const shoot = async (page: Page, name: string) => {
  if (shots) await page.screenshot({ path: path.join(shots, `${name}.png`) });
};

/** A writer who signed up just now and has not been through onboarding. */
const NEW_ACCOUNT = { onboardingCompleted: false, nativeLanguage: null, targetLanguage: null, createdAt: new Date().toISOString() };

/** `languages`: the browser's preferred languages (the interface speaks the first one it knows). */
async function signedIn(profile: Record<string, unknown>, options: { width: number; languages?: string[] }) {
  const { email, session } = await seedUserSession(e2e.baseUrl, profile);
  const context = await e2e.browser.newContext({ viewport: { width: options.width, height: 860 }, locale: "en-US" });
  if (options.languages) {
    await context.addInitScript((list) => Object.defineProperty(navigator, "languages", { get: () => list }), options.languages);
  }
  const page = await context.newPage();
  await installSession(page, e2e.baseUrl, session);
  const token = (JSON.parse(session) as { access_token: string }).access_token;
  return { context, page, email, token };
}

async function me(token: string) {
  const res = await fetch(e2e.baseUrl + "/v1/auth/me", { headers: { authorization: `Bearer ${token}` } });
  return ((await res.json()) as { data: Record<string, unknown> }).data;
}

async function onboardingRecord(token: string) {
  const res = await fetch(e2e.baseUrl + "/v1/onboarding", { headers: { authorization: `Bearer ${token}` } });
  return ((await res.json()) as { data: { steps: Record<string, string>; capturedData: Record<string, unknown>; skipReasons: string[] } }).data;
}

async function documentsOf(token: string) {
  const res = await fetch(e2e.baseUrl + "/v1/documents?limit=50", { headers: { authorization: `Bearer ${token}` } });
  const body = (await res.json()) as { data: Array<{ id: string; title: string; isSample?: boolean }> | { items: Array<{ id: string; title: string; isSample?: boolean }> } };
  return Array.isArray(body.data) ? body.data : body.data.items;
}

describe("onboarding wizard at 1280 px", () => {
  it("takes a new account through languages, occupation and recording into its first document; a failed step stays", async () => {
    const { page, token } = await signedIn(NEW_ACCOUNT, { width: 1280, languages: ["en-US", "es-ES"] });
    await page.goto(e2e.baseUrl + "/documents");
    await page.waitForURL((url) => url.pathname === "/onboarding");
    await page.getByRole("heading", { name: "First, your languages" }).waitFor();
    // The browser's languages name Spanish after English: the native language is preselected.
    const native = page.getByLabel("Your native language");
    await expect.poll(() => native.inputValue(), POLL).toBe("es");
    expect(await page.getByRole("list", { name: "Step 1 of 3" }).count()).toBe(1);
    await shoot(page, "onboarding-wizard-languages-1280");

    // Choosing the target's language as the native one clears the target.
    const target = page.getByLabel("The language you write in");
    await target.selectOption("de");
    await native.selectOption("de");
    expect(await target.inputValue()).toBe("");
    await native.selectOption("es");
    await target.selectOption("en");

    await control(e2e, "/__control/fail", {
      path: "/v1/onboarding/step/:n",
      method: "PATCH",
      kind: "status",
      status: 500,
      body: { error: { code: "INTERNAL" } },
    });
    await page.getByRole("button", { name: "Next" }).click();
    await page.getByRole("alert").getByText("Failed to save this step.").waitFor();
    expect(await page.getByRole("heading", { name: "First, your languages" }).isVisible()).toBe(true);
    await shoot(page, "onboarding-wizard-failed-step-1280");

    await page.getByRole("button", { name: "Next" }).click();
    await page.getByRole("group", { name: "What do you do?" }).waitFor();
    await page.getByLabel("Academic / researcher").check();
    await shoot(page, "onboarding-wizard-occupation-1280");
    await page.getByRole("button", { name: "Next" }).click();

    await page.getByRole("heading", { name: "Build a verifiable writing record" }).waitFor();
    await page.getByRole("button", { name: "Record my writing" }).click();
    const disclosure = page.getByRole("alertdialog", { name: "Turn on Authorship Protection?" });
    await disclosure.waitFor();
    await shoot(page, "onboarding-wizard-disclosure-1280");
    await disclosure.getByRole("button", { name: "I understand — turn on" }).click();
    await disclosure.waitFor({ state: "hidden" });
    await page.getByRole("button", { name: "Finish" }).click();

    await page.waitForURL((url) => /^\/documents\/[\w-]+$/.test(url.pathname), POLL);
    await page.locator("[data-kestro-editor-surface]").waitFor();
    const profile = await me(token);
    expect(profile).toMatchObject({ nativeLanguage: "es", targetLanguage: "en", occupation: "academic", onboardingCompleted: true, authorshipProtectionEnabled: true });
    const record = await onboardingRecord(token);
    const landing = new URL(page.url()).pathname.split("/").pop();
    expect((record as unknown as { landingDocumentId: string }).landingDocumentId).toBe(landing);
    expect(record.skipReasons).toEqual(expect.arrayContaining(["step_4_disabled", "step_5_removed", "step_6_removed"]));

    // Onboarded, the wizard's address sends the writer on.
    await page.goto(e2e.baseUrl + "/onboarding");
    await page.waitForURL((url) => url.pathname !== "/onboarding");
  });

  it("with one persona and no language step shows steps 3 and 4 only and records step 2 with the persona's occupation", async () => {
    await control(e2e, "/__control/onboarding", { productConfig: { languageStep: false, personas: ["academic"] } });
    await control(e2e, "/__control/flags", { runtime: { onboardingProficiencyStepEnabled: true } });
    const { page, token } = await signedIn(NEW_ACCOUNT, { width: 1280 });
    await page.goto(e2e.baseUrl + "/onboarding");
    await page.getByRole("heading", { name: "Build a verifiable writing record" }).waitFor();
    expect(await page.getByRole("list", { name: "Step 1 of 2" }).count()).toBe(1);
    expect(await page.getByRole("button", { name: "Back" }).count()).toBe(0);
    await page.getByRole("button", { name: "Not now" }).click();
    await page.getByRole("button", { name: "Next" }).click();
    await page.getByRole("group", { name: "How well do you write in this language?" }).waitFor();
    await shoot(page, "onboarding-wizard-proficiency-1280");
    await page.getByText("Intermediate", { exact: true }).click();
    await page.getByRole("button", { name: "Finish" }).click();
    await page.waitForURL((url) => /^\/documents\/[\w-]+$/.test(url.pathname), POLL);

    const record = await onboardingRecord(token);
    expect(record.capturedData).toMatchObject({ occupation: "academic", proficiencyLevel: "intermediate" });
    expect(record.steps.step2AboutYouAt).toBeTruthy();
    expect(record.skipReasons).toContain("language_step_disabled");
    // Without a language step the languages fall back to English.
    expect(await me(token)).toMatchObject({ occupation: "academic", onboardingCompleted: true });
    const shownSteps = (await requestLog(e2e)).filter((e) => e.path === "/v1/onboarding/wizard-shown");
    expect(shownSteps.map((e) => e.body)).toEqual([{ step: 3, surface: "wizard" }]);
  });
});

describe("compact gate at 1000 px", () => {
  it("with the native language known, goes after two 'Skip for now' across reloads; a snooze a month ahead does not count", async () => {
    const { page, token, context } = await signedIn({ ...NEW_ACCOUNT, nativeLanguage: "es", targetLanguage: "en" }, { width: 1000 });
    const userId = (await me(token)).id as string;
    const snoozeKey = `kestro.compactOnboardingGate.snoozedUntil.${userId}`;
    const gate = page.getByRole("dialog", { name: "A few quick things" });

    await page.goto(e2e.baseUrl + "/documents");
    await gate.waitFor();
    expect(new URL(page.url()).pathname).toBe("/documents");
    await shoot(page, "onboarding-compact-gate-1000");
    await gate.getByRole("button", { name: "Skip for now" }).click();
    await gate.waitFor({ state: "hidden" });

    // Snoozed: a reload does not bring it back.
    await page.reload();
    await page.getByRole("heading", { name: "Documents" }).first().waitFor();
    expect(await visible(gate, 1500)).toBe(false);

    // A snooze time a month ahead is no snooze: the gate shows again.
    await page.evaluate(([key]) => localStorage.setItem(key!, String(Date.now() + 30 * 24 * 3600 * 1000)), [snoozeKey]);
    await page.reload();
    await gate.waitFor();
    await gate.getByRole("button", { name: "Skip for now" }).click();
    await gate.waitFor({ state: "hidden" });
    expect((await onboardingRecord(token)).skipReasons.filter((r) => r === "compact_viewport")).toHaveLength(2);

    // Put off twice: even with the snooze gone, never again.
    await page.evaluate(([key]) => localStorage.removeItem(key!), [snoozeKey]);
    await page.reload();
    await page.getByRole("heading", { name: "Documents" }).first().waitFor();
    expect(await visible(gate, 2000)).toBe(false);
    const deferred = (await requestLog(e2e)).filter((e) => e.path === "/v1/onboarding/gate-deferred").map((e) => e.body);
    expect(deferred).toContainEqual({ reason: "dismissed_limit" });
    await context.close();
  });
});

describe("compact gate for a new account", () => {
  it("asks for the languages (no skipping while the native one is missing) and opens the landing document", async () => {
    const { page, token, context } = await signedIn(NEW_ACCOUNT, { width: 1000, languages: ["en-US", "uk-UA"] });
    const gate = page.getByRole("dialog", { name: "A few quick things" });
    await page.goto(e2e.baseUrl + "/documents");
    await gate.waitFor();
    expect(await gate.getByRole("button", { name: "Skip for now" }).count()).toBe(0);
    await expect.poll(() => gate.getByLabel("Your native language").inputValue(), POLL).toBe("uk");
    await gate.getByLabel("Teacher / educator").check();
    await gate.getByRole("button", { name: "Continue" }).click();
    await page.waitForURL((url) => /^\/documents\/[\w-]+$/.test(url.pathname), POLL);
    await gate.waitFor({ state: "hidden" });
    expect(await me(token)).toMatchObject({ nativeLanguage: "uk", targetLanguage: "en", occupation: "teacher", onboardingCompleted: true });
    await context.close();
  });
});

describe("set-up offer", () => {
  it("is off by default; switched on, it takes the answers and switches Pro on", async () => {
    const quiet = await signedIn({}, { width: 1280 });
    await quiet.page.goto(e2e.baseUrl + "/documents");
    await quiet.page.getByRole("heading", { name: "Documents" }).first().waitFor();
    expect(await visible(quiet.page.getByRole("dialog", { name: "Let us set this up for your work" }), 1500)).toBe(false);
    await quiet.context.close();

    await control(e2e, "/__control/onboarding", { setupOffer: true, compMonths: 3 });
    const { page, token, context } = await signedIn({ nativeLanguage: "es" }, { width: 1280 });
    const offer = page.getByRole("dialog", { name: "Let us set this up for your work" });
    await page.goto(e2e.baseUrl + "/documents");
    await offer.waitFor();
    await offer.getByLabel("What are you writing right now?").fill("  A thesis on coastal erosion  ");
    await offer.getByRole("button", { name: "Add a deadline" }).click();
    await offer.getByLabel("Deadline").fill("2027-03-01");
    await offer.getByLabel("Student").check();
    await offer.getByLabel("Which language are you writing in?").selectOption("en");
    await shoot(page, "onboarding-setup-offer");
    await offer.getByRole("button", { name: "Set up my editor" }).click();
    await page.getByRole("dialog", { name: "Done — here is what changed." }).getByText("Pro is on for 3 months.").waitFor();
    await shoot(page, "onboarding-setup-offer-done");
    const sent = (await requestLog(e2e)).find((e) => e.method === "POST" && e.path === "/v1/setup");
    expect(sent?.body).toEqual({ writingNow: "A thesis on coastal erosion", deadlineOn: "2027-03-01", occupation: "student", nativeLanguage: "es", targetLanguage: "en" });
    expect((await me(token)).plan).toBe("pro");
    await context.close();
  });
});

describe("native-language prompt", () => {
  it("asks a writer whose native language is 'other'; 'Not now' hides it for 12 hours, 'Save' stores the language", async () => {
    const { page, token } = await signedIn({ nativeLanguage: "other", onboardingCompleted: true }, { width: 1280, languages: ["en-US", "pt-BR"] });
    const prompt = page.getByRole("dialog", { name: "What's your native language?" });
    await page.goto(e2e.baseUrl + "/documents");
    await prompt.waitFor();
    // Guessed from the browser's languages.
    expect(await prompt.getByLabel("Native language").inputValue()).toBe("pt");
    await shoot(page, "onboarding-native-language-prompt");
    await prompt.getByRole("button", { name: "Not now" }).last().click();
    await prompt.waitFor({ state: "hidden" });
    const until = Number(await page.evaluate(() => Object.entries(localStorage).find(([k]) => k.startsWith("kestro.nativeLanguagePrompt.snoozedUntil."))?.[1]));
    expect(until - Date.now()).toBeGreaterThan(11.9 * 3600 * 1000);
    expect(until - Date.now()).toBeLessThanOrEqual(12 * 3600 * 1000);
    await page.reload();
    await page.getByRole("heading", { name: "Documents" }).first().waitFor();
    expect(await visible(prompt, 1500)).toBe(false);

    // Twelve hours later it asks again; this time the writer answers.
    await page.evaluate(() => {
      for (const key of Object.keys(localStorage)) if (key.startsWith("kestro.nativeLanguagePrompt.")) localStorage.removeItem(key);
    });
    await page.reload();
    await prompt.waitFor();
    await prompt.getByLabel("Native language").selectOption("vi");
    await prompt.getByRole("button", { name: "Save" }).click();
    await prompt.waitFor({ state: "hidden" });
    expect((await me(token)).nativeLanguage).toBe("vi");
  });
});

/** The address a marketing tool page links to: the text and the tool's slug in the fragment. */
function handoffUrl(text: string, tool: string, pathname = "/"): string {
  const d = Buffer.from(JSON.stringify({ t: text, s: tool }), "utf8").toString("base64url");
  return `${e2e.baseUrl}${pathname}#utm=x&d=${d}`;
}

describe("marketing hand-off", () => {
  const TEXT = 'My draft says <img src=x onerror=alert(1)> & "more".\n\nSecond paragraph.';

  it("opened in two tabs while signed in, becomes one document showing the text literally, the paraphrase panel open", async () => {
    const { context, page, token } = await signedIn({ nativeLanguage: "es" }, { width: 1280 });
    const second = await context.newPage();
    const dialogs: string[] = [];
    for (const p of [page, second]) p.on("dialog", (d) => void d.dismiss().then(() => dialogs.push(d.message())));
    const url = handoffUrl(TEXT, "paraphrasing-tool");
    await Promise.all([page.goto(url), second.goto(url)]);

    await expect
      .poll(async () => (await documentsOf(token)).filter((d) => !d.isSample).length, POLL)
      .toBe(1);
    const made = (await documentsOf(token)).filter((d) => !d.isSample);
    expect(made[0]!.title).toBe('My draft says <img src=x onerror=alert(1)> & "more". Seco…');

    const opened = await Promise.all([page, second].map(async (p) => {
      await p.waitForURL((u) => u.pathname !== "/", POLL);
      return new URL(p.url()).pathname;
    }));
    expect(opened).toContain(`/documents/${made[0]!.id}`);
    const onDocument = new URL(page.url()).pathname === `/documents/${made[0]!.id}` ? page : second;
    await onDocument.locator(".kestro-prose").getByText('My draft says <img src=x onerror=alert(1)> & "more".').waitFor();
    expect(await onDocument.locator(".kestro-prose img").count()).toBe(0);
    // The fragment lost its text; other fragment parameters stay for the page.
    expect(new URL(onDocument.url()).hash).not.toContain("d=");
    await onDocument.locator("section.kl-module[aria-label=Paraphrase]").waitFor();
    await expect.poll(() => onDocument.evaluate(() => window.getSelection()?.toString() ?? ""), POLL).toContain("My draft says");
    await shoot(onDocument, "onboarding-handoff-document");
    expect(dialogs).toEqual([]);
    // The writer's words do not stay behind in storage once they are a document.
    expect(await page.evaluate(() => localStorage.getItem("kestro.tool_handoff"))).not.toContain("My draft");

    const creates = (await requestLog(e2e)).filter((e) => e.method === "POST" && e.path === "/v1/documents");
    expect(creates.length).toBeGreaterThanOrEqual(1);
  });

  it("opened signed out, waits through sign-in and opens as the writer's document", async () => {
    const context: BrowserContext = await e2e.browser.newContext({ viewport: { width: 1280, height: 860 } });
    const page = await context.newPage();
    await page.goto(handoffUrl("Texto que quiero mejorar.", "esl-writing-tool"));
    await page.waitForURL((url) => url.pathname === "/login");
    await page.getByLabel("Email", { exact: true }).fill("demo@kestro.test");
    await page.getByRole("button", { name: "Email me a sign-in link" }).click();
    await page.getByRole("heading", { name: "Check your inbox" }).waitFor();
    await page.getByPlaceholder("Code").fill(await latestMailboxCode(e2e.baseUrl, "demo@kestro.test"));
    await page.getByRole("button", { name: "Continue", exact: true }).click();
    await page.waitForURL((url) => /^\/documents\/[\w-]+$/.test(url.pathname), POLL);
    await page.locator(".kestro-prose").getByText("Texto que quiero mejorar.").waitFor();
    await context.close();
  });
});
