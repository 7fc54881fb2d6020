// What a writer types reaches the server whatever happens to the page: the session ends
// mid-sentence, the network goes away and the tab is closed, a stale second tab is
// closed, another device changes the text, an answer arrives garbled, a long document
// is closed on a slow uplink. Each case types unique words, then counts them against
// the server's document and its versions (conflict copies included) at the end.
import crypto from "node:crypto";
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { ANON_KEY } from "../../stand-in/src/areas/identity.ts";
import { identityStorageKey } from "../src/core/session/identityClient.ts";
import { control as controlCall, installSession, seedUserSession, startE2E, storedDocument, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
const POLL = { timeout: 20_000, interval: 100 };
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control("/__control/reset", {}));

const control = (path: string, body?: unknown, method = "POST") => controlCall(e2e, path, body, method);

const stored = (id: string) => storedDocument(e2e, id);

const wordsOf = (html: string) => new Set(html.replace(/<[^>]*>/g, " ").split(/[\s.,!?]+/).filter(Boolean));

/** The typed words the server has nowhere: not in the document, not in any version. */
async function lostWords(id: string, typed: string[]): Promise<string[]> {
  const { document, versions } = await stored(id);
  const onServer = wordsOf([document.content, ...versions.map((v) => v.content)].join(" "));
  return typed.filter((w) => !onServer.has(w));
}

/** A writer with one document, signed in, and a page of a fresh browser profile on it. */
async function openDocument(content: string, options: { fakeClock?: boolean } = {}) {
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "en" });
  const seeded = (await (await control("/__control/documents/seed", { email, documents: [{ title: "Essay", content }] })).json()) as {
    documents: Array<{ id: string }>;
  };
  const id = seeded.documents[0]!.id;
  const context = await e2e.newContext();
  const page = await context.newPage();
  if (options.fakeClock) await page.clock.install();
  await installSession(page, e2e.baseUrl, session);
  await openIn(page, id);
  if (options.fakeClock) await page.clock.pauseAt(Date.now() + 60_000);
  return { id, page, context, email };
}

async function openIn(page: Page, id: string) {
  await page.goto(`${e2e.baseUrl}/documents/${id}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor();
}

/** The same document in another tab of the same browser profile (same storage, same session). */
async function openTab(context: BrowserContext, id: string): Promise<Page> {
  const page = await context.newPage();
  await openIn(page, id);
  return page;
}

const prose = (page: Page) => page.locator(".kestro-prose");

/** Closes the tab as the writer does (the page's leave handlers run) and waits until it is gone. */
async function closeTab(page: Page) {
  await Promise.all([page.waitForEvent("close"), page.close({ runBeforeUnload: true })]);
}

async function caretAtEnd(page: Page) {
  await prose(page).focus();
  await page.keyboard.press("Control+End");
}

/** Unique words for one case: they cannot appear by accident in any other text. */
function wordMaker(prefix: string) {
  const tag = crypto.randomUUID().slice(0, 4);
  let n = 0;
  const typed: string[] = [];
  return {
    typed,
    async type(page: Page, count: number, delay = 15) {
      for (let i = 0; i < count; i++) {
        const word = `${prefix}${tag}q${++n}`;
        await page.keyboard.type(` ${word}`, { delay });
        typed.push(word);
      }
    },
  };
}

describe("no lost words", () => {
  it("the session is revoked mid-typing: the text is kept on this device and saved after signing in again", async () => {
    const { id, page, email } = await openDocument("<p>Before.</p>");
    const words = wordMaker("rev");
    await caretAtEnd(page);
    await words.type(page, 8);
    // Those words reach the server first: the page then learns of the ended session only
    // from the save of what is typed after it.
    await expect.poll(() => lostWords(id, words.typed), POLL).toEqual([]);
    await control("/__control/identity/revoke", { email });
    // The writer types on until the page notices the ended session and leaves the editor.
    const editor = page.locator(".kestro-prose[contenteditable=true]");
    for (let i = 0; i < 60 && (await editor.count()) > 0; i++) {
      await words.type(page, 1, 5);
      // A word the editor vanished under was not typed into it.
      if ((await editor.count()) === 0) words.typed.pop();
      await page.waitForTimeout(100);
    }
    await page.waitForURL((url) => url.pathname === "/login");
    await page.getByText("Unsaved text kept").first().waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "no-lost-words-signed-out.png") });

    // Signing in again (as on another visit) saves the kept text back.
    const res = await fetch(e2e.baseUrl + "/auth/v1/token?grant_type=password", {
      method: "POST",
      headers: { apikey: ANON_KEY, "content-type": "application/json" },
      body: JSON.stringify({ email, password: "correct-horse-battery" }),
    });
    const session = await res.text();
    await page.evaluate(([key, value]) => localStorage.setItem(key!, value!), [identityStorageKey(e2e.baseUrl + "/auth/v1"), session]);
    await page.goto(`${e2e.baseUrl}/documents`);
    await expect.poll(() => lostWords(id, words.typed), POLL).toEqual([]);
    await page.getByText("Unsaved text recovered").first().waitFor();
    expect(words.typed.length).toBeGreaterThan(8);
  });

  it("offline for 60 s, then the tab is closed: the text comes back and is saved when the document opens again", async () => {
    const { id, page, context } = await openDocument("<p>Start.</p>", { fakeClock: true });
    const words = wordMaker("off");
    await caretAtEnd(page);
    await words.type(page, 5);
    await page.clock.runFor(2500);
    await expect.poll(() => lostWords(id, words.typed), POLL).toEqual([]);
    await context.setOffline(true);
    for (let i = 0; i < 12; i++) {
      await words.type(page, 5);
      await page.clock.runFor(5000);
    }
    // The writer sees at once where the text is.
    await page.getByText("Offline — your text is kept on this device").first().waitFor();
    if (shots) await page.screenshot({ path: path.join(shots, "no-lost-words-offline.png") });
    // Real time again for the close (the identity client's locks wait on timers).
    await page.clock.resume();
    await closeTab(page);
    await context.setOffline(false);
    expect((await lostWords(id, words.typed)).length).toBeGreaterThan(0);

    const again = await openTab(context, id);
    await again.getByText("Unsaved text recovered").first().waitFor();
    await expect.poll(() => lostWords(id, words.typed), POLL).toEqual([]);
  });

  it("two tabs: the stale one is closed without overwriting the other's saved words, and its own words go to History", async () => {
    const { id, page: stale, context } = await openDocument("<p>Shared.</p>");
    const fresh = await openTab(context, id);
    const staleWords = wordMaker("stale");
    const freshWords = wordMaker("fresh");
    await caretAtEnd(fresh);
    await freshWords.type(fresh, 10);
    await expect.poll(() => lostWords(id, freshWords.typed), POLL).toEqual([]);
    // The stale tab never heard of that save; its writer types and closes it at once.
    await caretAtEnd(stale);
    await staleWords.type(stale, 10, 5);
    await closeTab(stale);
    // The other tab's words stay the document.
    await fresh.waitForTimeout(1000);
    expect(await lostWords(id, freshWords.typed)).toEqual([]);
    expect((await stored(id)).document.content).not.toContain(staleWords.typed[0]);

    const reopened = await openTab(context, id);
    await expect.poll(() => lostWords(id, [...staleWords.typed, ...freshWords.typed]), POLL).toEqual([]);
    const { document, versions } = await stored(id);
    expect(versions.filter((v) => v.trigger === "conflict_copy")).toHaveLength(1);
    expect(document.content).toContain(freshWords.typed.at(-1));
    await reopened.getByText("Unsaved text recovered").first().waitFor();
  });

  it("a conflict, then 30 more words typed straight on: the caret stays in the text and every word is saved", async () => {
    const { id, page } = await openDocument("<p>Shared start.</p><p>Second paragraph.</p>");
    const words = wordMaker("conf");
    await caretAtEnd(page);
    // Another device adds to the very paragraph the writer is typing in: only one text can win.
    await control(`/__control/documents/${id}/edit`, { content: "<p>Shared start.</p><p>Second paragraph. Added elsewhere.</p>" });
    await words.type(page, 6);
    // Typing goes on through the save, the conflict and the swap, without a click.
    for (let i = 0; i < 30; i++) {
      await words.type(page, 1, 10);
      await page.waitForTimeout(120);
    }
    await page.getByText("Document updated elsewhere").first().waitFor();
    expect(await page.evaluate(() => document.activeElement?.classList.contains("kestro-prose"))).toBe(true);
    if (shots) await page.screenshot({ path: path.join(shots, "no-lost-words-conflict.png") });
    await expect.poll(() => lostWords(id, words.typed), POLL).toEqual([]);
    const { document: doc, versions } = await stored(id);
    // The other device's text is the document, with the words typed after the swap; the
    // words before it are the conflict copy.
    expect(doc.content).toContain("Added elsewhere.");
    expect(doc.content).toContain(words.typed.at(-1));
    expect(versions.filter((v) => v.trigger === "conflict_copy").map((v) => v.content)).toEqual([expect.stringContaining(words.typed[0]!)]);
  });

  it("a change from elsewhere to another paragraph is added to the writer's text, with no conflict copy", async () => {
    const { id, page } = await openDocument("<p>Shared start.</p><p>Second paragraph.</p>");
    const words = wordMaker("merge");
    await caretAtEnd(page);
    await control(`/__control/documents/${id}/edit`, { content: "<p>A new opening.</p><p>Shared start.</p><p>Second paragraph.</p>" });
    await words.type(page, 12);
    await expect.poll(() => lostWords(id, words.typed), POLL).toEqual([]);
    const { document: doc, versions } = await stored(id);
    expect(doc.content).toMatch(/^<p>A new opening\.<\/p><p>Shared start\.<\/p><p>Second paragraph\. merge/);
    expect(versions).toEqual([]);
    await expect(prose(page).innerText()).resolves.toContain("A new opening.");
  });

  it("a stored save whose 200 answer arrives garbled: the writer's text stays the document, with no conflict copy", async () => {
    const { id, page } = await openDocument("<p>Start.</p>");
    const words = wordMaker("garb");
    await control("/__control/fail", { path: "/v1/documents/:id", method: "PATCH", kind: "garble" });
    await caretAtEnd(page);
    await words.type(page, 8);
    await expect.poll(() => lostWords(id, words.typed), POLL).toEqual([]);
    await words.type(page, 10);
    await expect.poll(() => lostWords(id, words.typed), POLL).toEqual([]);
    await expect.poll(async () => (await stored(id)).document.content, POLL).toContain(words.typed.at(-1));
    const { versions } = await stored(id);
    expect(versions.filter((v) => v.trigger === "conflict_copy")).toEqual([]);
    expect(await page.getByText("Document updated elsewhere").count()).toBe(0);
    const { entries } = (await (await fetch(e2e.baseUrl + "/__control/log")).json()) as { entries: Array<{ method: string; status: number }> };
    expect(entries.filter((e) => e.method === "PATCH" && e.status === 409)).toEqual([]);
  });

  it("a 160 KB document closed within 200 ms of the last key on a slow uplink: the words come back from this device", async () => {
    const paragraph = `<p>${"Long text of an earlier chapter with many words in it. ".repeat(20)}</p>`;
    const content = paragraph.repeat(Math.ceil(160_000 / paragraph.length));
    const { id, page, context } = await openDocument(content);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    // About 1 Mbit/s up, with a quarter-second round trip.
    await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 250, downloadThroughput: 1_250_000, uploadThroughput: 125_000 });
    const words = wordMaker("big");
    await caretAtEnd(page);
    await words.type(page, 8, 5);
    await page.waitForTimeout(150);
    await closeTab(page);
    const again = await openTab(context, id);
    await again.getByText("Unsaved text recovered").first().waitFor();
    await expect.poll(() => lostWords(id, words.typed), POLL).toEqual([]);
  });
});
