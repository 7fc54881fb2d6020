// Authorship as a writer and a reader meet it: the writer turns recording on, types and
// pastes, issues a certificate; someone signed out opens its link and sees it verified;
// an altered certificate fails, a revoked one says so; a tab closed right after typing
// still delivers what it recorded.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, POLL, requestLog, seedUserSession, startE2E, type E2E, type LogEntry } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

interface SentEvent {
  type: string;
  source: string;
  content: string | null;
  metadata: { pasteSource?: string; keystrokeCount?: number };
}

function batches(log: LogEntry[]): SentEvent[][] {
  return log
    .filter((e) => e.path === "/v1/authorship/events/batch" && e.method === "POST")
    .map((e) => ((e.body as { events?: SentEvent[] } | undefined)?.events ?? []));
}

async function openRecordingDocument(): Promise<{ page: Page; id: string }> {
  const { email, session } = await seedUserSession(e2e.baseUrl);
  const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "River essay", content: "<h1>River essay</h1><p>Rivers shape valleys.</p>" }] })).json()) as {
    documents: Array<{ id: string }>;
  };
  const id = seeded.documents[0]!.id;
  const context = await e2e.newContext();
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: e2e.baseUrl });
  const page = await context.newPage();
  await page.setViewportSize({ width: 1360, height: 860 });
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents/${id}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor(POLL);

  // Recording is switched on from the document's status popover, after the disclosure.
  await page.getByRole("button", { name: /Authorship recording: off/ }).click();
  await page.getByRole("button", { name: "Turn on recording" }).click();
  await page.getByRole("alertdialog").getByText("Turn on Authorship Protection?").waitFor(POLL);
  if (shots) await page.screenshot({ path: path.join(shots, "authorship-disclosure.png") });
  await page.getByRole("button", { name: "I understand — turn on" }).click();
  await page.getByText("Authorship Protection enabled").first().waitFor(POLL);
  await page.getByRole("button", { name: /Authorship recording: on/ }).waitFor(POLL);
  return { page, id };
}

async function typeAtEnd(page: Page, text: string) {
  await page.locator(".kestro-prose p").last().click();
  await page.keyboard.press("End");
  await page.keyboard.type(text);
}

describe("authorship", () => {
  it("records typing and a paste, issues a certificate that verifies signed out, fails once altered and shows revocation", async () => {
    const { page } = await openRecordingDocument();
    await control(e2e, "/__control/log", undefined, "DELETE");

    // Three typed characters leave as one batch after the writer pauses.
    await typeAtEnd(page, "abc");
    await page.waitForTimeout(2_000);
    expect(batches(await requestLog(e2e))).toHaveLength(0);
    await expect.poll(async () => batches(await requestLog(e2e)).length, POLL).toBe(1);
    const typed = batches(await requestLog(e2e))[0]!.filter((e) => e.type !== "session_open");
    expect(typed.map((e) => [e.type, e.source, e.content, e.metadata.keystrokeCount])).toEqual([
      ["insert", "keyboard", "a", 1],
      ["insert", "keyboard", "b", 1],
      ["insert", "keyboard", "c", 1],
    ]);

    // A paste from another program is external.
    await page.evaluate(() => navigator.clipboard.writeText(" Floods carry silt downstream."));
    await page.keyboard.press("Control+V");
    await expect.poll(async () => batches(await requestLog(e2e)).flat().filter((e) => e.type === "paste").map((e) => e.metadata.pasteSource), POLL).toEqual(["external"]);

    // The panel shows the verdict; the writer issues a certificate.
    await page.getByRole("button", { name: /Authorship recording: on/ }).click();
    await page.getByRole("button", { name: /Open timeline/ }).click();
    const generate = page.getByRole("button", { name: "Generate certificate" });
    await generate.waitFor(POLL);
    await page.getByText("Process-fidelity score").waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "authorship-panel.png") });
    await generate.click();
    await page.getByRole("dialog").getByText("Generate Authorship Certificate").waitFor(POLL);
    await page.getByRole("button", { name: "Issue certificate" }).click();
    await page.getByText("Your certificate is ready to share").waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "authorship-issued.png") });
    const link = await page.getByRole("dialog").locator("input[readonly]").inputValue();
    expect(link).toMatch(new RegExp(`^${e2e.baseUrl}/verify/[0-9a-f-]+$`));
    const certificateId = link.split("/").at(-1)!;
    await page.getByRole("button", { name: "Done" }).click();

    // In the workspace, the certificate opens beside the panel's signed view of it.
    await page.locator(".kta__cert").first().click();
    await page.waitForURL(`**/certificates/${certificateId}`);
    await page.locator(".kta__signature").getByText("Signature verified").waitFor(POLL);
    await page.getByText("Secure ed25519 signature verified").waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "certificate-workspace.png") });

    // Someone signed out opens the link; nothing of the editor loads.
    const reader = await (await e2e.newContext()).newPage();
    await reader.setViewportSize({ width: 1100, height: 1000 });
    const scripts: string[] = [];
    reader.on("response", (res) => {
      if (res.url().endsWith(".js")) void res.text().then((body) => scripts.push(body));
    });
    await reader.goto(link);
    await reader.getByText("✓ Signature verified — payload authentic to Kestro signing key").waitFor(POLL);
    await reader.getByText("River essay").first().waitFor(POLL);
    expect(scripts.length).toBeGreaterThan(0);
    expect(scripts.some((body) => /prosemirror|ProseMirror/.test(body))).toBe(false);
    if (shots) await reader.screenshot({ path: path.join(shots, "verify-valid.png"), fullPage: true });

    // An altered payload no longer verifies; put back, it verifies again.
    const stored = (await (await fetch(`${e2e.baseUrl}/v1/certificates/${certificateId}`)).json()) as { data: { payload: { verdict: { score: number } } } };
    const score = stored.data.payload.verdict.score;
    await control(e2e, "/__control/authorship/tamper", { certificateId, path: "verdict.score", value: score === 12 ? 13 : 12 });
    await reader.reload();
    await reader.getByText("✗ Signature INVALID — do not trust this certificate").waitFor(POLL);
    if (shots) await reader.screenshot({ path: path.join(shots, "verify-invalid.png") });
    await control(e2e, "/__control/authorship/tamper", { certificateId, path: "verdict.score", value: score });

    // The writer revokes it from the certificates page; the verifier sees the banner.
    await page.goto(`${e2e.baseUrl}/certificates`);
    const card = page.locator(".kcerts__card", { hasText: "River essay" });
    await card.waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "certificates-page.png") });
    await card.getByRole("button", { name: "Certificate actions" }).click();
    await page.getByRole("menuitem", { name: "Revoke Certificate" }).click();
    const revoke = page.getByRole("button", { name: "Revoke", exact: true });
    await page.getByRole("textbox").fill("no");
    expect(await revoke.isDisabled()).toBe(true);
    await page.getByRole("textbox").fill("Submitted the wrong draft");
    await revoke.click();
    await page.getByText("Certificate revoked").first().waitFor(POLL);
    await reader.reload();
    await reader.getByText("✗ Certificate Revoked").waitFor(POLL);
    await reader.getByText("This certificate was revoked on").waitFor(POLL);
    await reader.getByText("✓ Signature verified — payload authentic to Kestro signing key").waitFor(POLL);
    if (shots) await reader.screenshot({ path: path.join(shots, "verify-revoked.png") });
  });

  it("a tab closed right after typing still delivers what it recorded", async () => {
    const { page, id } = await openRecordingDocument();
    await typeAtEnd(page, "xyz");
    await page.close({ runBeforeUnload: true });
    await expect
      .poll(async () => {
        const res = await control(e2e, `/__control/authorship/events?documentId=${id}`);
        const { events } = (await res.json()) as { events: SentEvent[] };
        return events.filter((e) => e.type === "insert").map((e) => e.content).join("");
      }, POLL)
      .toBe("xyz");
  });

  it("the account default: switching it on asks first, then new documents record from the start", async () => {
    const { session } = await seedUserSession(e2e.baseUrl);
    const page = await (await e2e.newContext()).newPage();
    await page.setViewportSize({ width: 1280, height: 860 });
    await installSession(page, e2e.baseUrl, session);
    await page.goto(`${e2e.baseUrl}/settings?tab=privacy`);
    const toggle = page.getByRole("switch", { name: "Auto-record new documents" });
    await toggle.waitFor(POLL);
    expect(await toggle.getAttribute("aria-checked")).toBe("false");
    await toggle.click();
    await page.getByRole("alertdialog", { name: "Turn on Authorship Protection?" }).waitFor(POLL);
    await page.getByRole("button", { name: "I understand — turn on" }).click();
    await page.getByText("Authorship Protection enabled").first().waitFor(POLL);
    await expect.poll(() => toggle.getAttribute("aria-checked"), POLL).toBe("true");
    await page.getByText("New documents start recording your writing automatically.", { exact: false }).waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "settings-authorship.png") });

    await page.goto(`${e2e.baseUrl}/documents/new`);
    await page.getByRole("button", { name: /Authorship recording: on/ }).waitFor(POLL);
  });

  it("an unknown certificate says it does not exist", async () => {
    const reader = await e2e.newPage();
    await reader.goto(`${e2e.baseUrl}/verify/${encodeURIComponent("no-such/cert")}`);
    await reader.getByText("Certificate not found").waitFor(POLL);
    await reader.getByText("no-such/cert").waitFor(POLL);
  });
});
