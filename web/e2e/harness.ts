// Shared set-up of the end-to-end tests: a stand-in serving web/dist on its own
// origin and Debian's Chromium driven by playwright-core (never a downloaded browser).
import path from "node:path";
import { fileURLToPath } from "node:url";
import crypto from "node:crypto";
import { chromium, type Browser, type BrowserContext, type Locator, type Page } from "playwright-core";
import { startStandIn, type StandIn } from "../../stand-in/src/server.ts";
import type { LogEntry, StandInOptions } from "../../stand-in/src/standin.ts";
import { ANON_KEY } from "../../stand-in/src/areas/identity.ts";
import { identityStorageKey } from "../src/core/session/identityClient.ts";

export type { LogEntry };

const here = path.dirname(fileURLToPath(import.meta.url));

/** How long a poll or a wait may take: generous, since the machine running the suite may be busy. */
export const POLL = { timeout: 20_000 } as const;
export const distDir = path.resolve(here, "../dist");

/**
 * Host names that resolve to loopback inside the test browser, so a page can be
 * loaded under a brand's own host (the stand-in answers on every name).
 */
export const LOOPBACK_HOSTS = ["app.kestro.ai", "app.vellumo.ai"];

export const CHROMIUM_ARGS = [
  `--host-resolver-rules=${LOOPBACK_HOSTS.map((h) => `MAP ${h} 127.0.0.1`).join(", ")}`,
  "--headless=new",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface E2E {
  standIn: StandIn;
  browser: Browser;
  baseUrl: string;
  newContext(): Promise<BrowserContext>;
  newPage(): Promise<Page>;
  close(): Promise<void>;
}

/** The stand-in's address under another loopback host name (one of `LOOPBACK_HOSTS`). */
export function urlOnHost(e2e: E2E, host: string, pathname = "/"): string {
  const url = new URL(pathname, e2e.baseUrl);
  url.hostname = host;
  return url.toString();
}

export async function startE2E(options: StandInOptions = {}): Promise<E2E> {
  const standIn = await startStandIn({ dist: distDir, ...options });
  const browser = await chromium.launch({
    executablePath: process.env.KESTRO_CHROMIUM ?? "/usr/bin/chromium",
    args: CHROMIUM_ARGS,
  });
  const contexts: BrowserContext[] = [];
  const newContext = async () => {
    const ctx = await browser.newContext();
    contexts.push(ctx);
    return ctx;
  };
  return {
    standIn,
    browser,
    baseUrl: standIn.origin,
    newContext,
    newPage: async () => (await newContext()).newPage(),
    close: async () => {
      for (const c of contexts) await c.close().catch(() => {});
      await browser.close();
      await standIn.close();
    },
  };
}

/**
 * The sign-in code of the newest mail to `email` in the stand-in's test mailbox. Polls,
 * because the page's request may still be on its way when the test asks.
 */
export async function latestMailboxCode(baseUrl: string, email: string, timeoutMs = 15_000): Promise<string> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const res = await fetch(`${baseUrl}/__control/mailbox?email=${encodeURIComponent(email)}`);
    const { messages } = (await res.json()) as { messages: Array<{ code: string }> };
    const last = messages.at(-1);
    if (last) return last.code;
    if (Date.now() > deadline) throw new Error(`no mail to ${email} within ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Seeds a user with a fresh address (plus `profile` fields) in the stand-in and answers
 * the identity session of a password sign-in, as the identity client stores it.
 */
export async function seedUserSession(
  baseUrl: string,
  profile: Record<string, unknown> = {},
): Promise<{ email: string; session: string }> {
  const email = `writer-${crypto.randomUUID().slice(0, 8)}@kestro.test`;
  const password = "correct-horse-battery";
  await fetch(baseUrl + "/__control/identity/users", {
    method: "POST",
    headers: { "content-type": "application/json" },
    // An onboarded writer by default: onboarding done and a native language named.
    body: JSON.stringify({ email, password, onboardingCompleted: true, nativeLanguage: "en", ...profile }),
  });
  const res = await fetch(baseUrl + "/auth/v1/token?grant_type=password", {
    method: "POST",
    headers: { apikey: ANON_KEY, "content-type": "application/json" },
    body: JSON.stringify({ email, password }),
  });
  if (res.status !== 200) throw new Error(`password sign-in of ${email} answered ${res.status}`);
  return { email, session: await res.text() };
}

/**
 * Stores `session` in the page before its first load, as after an earlier sign-in.
 * Only the first load: a sign-out or refresh the page makes survives its reloads.
 */
export async function installSession(page: Page, baseUrl: string, session: string): Promise<void> {
  await page.addInitScript(
    ([key, value]) => {
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem(key!, value!);
    },
    [identityStorageKey(baseUrl + "/auth/v1"), session],
  );
}

/** A call to the stand-in's test controls: POST with a JSON body, GET without one, unless `method` says. */
export function control(e2e: E2E, path: string, body?: unknown, method: string = body === undefined ? "GET" : "POST"): Promise<Response> {
  return fetch(e2e.baseUrl + path, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

/** The stand-in's request log, oldest first. */
export async function requestLog(e2e: E2E): Promise<LogEntry[]> {
  return ((await (await control(e2e, "/__control/log")).json()) as { entries: LogEntry[] }).entries;
}

/**
 * Whether the element shows, waiting for it up to `timeout` first: Playwright's
 * `isVisible()` answers at once, so a check right after an action can pass or fail
 * by timing alone.
 */
export async function visible(locator: Locator, timeout: number = POLL.timeout): Promise<boolean> {
  try {
    await locator.waitFor({ state: "visible", timeout });
    return true;
  } catch {
    return false;
  }
}

export interface StoredDocument {
  document: { content: string; revision: number };
  versions: Array<{ trigger: string; content: string }>;
}

/** The stand-in's copy of a document with all its versions, read past every session. */
export async function storedDocument(e2e: E2E, id: string): Promise<StoredDocument> {
  return (await (await fetch(`${e2e.baseUrl}/__control/documents/${id}`)).json()) as StoredDocument;
}

/** Selects the first occurrence of `text` in the editor, as a writer dragging over it would. */
export async function selectProseText(page: Page, text: string): Promise<void> {
  await page.evaluate((wanted) => {
    const root = document.querySelector(".kestro-prose")!;
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.textContent!.indexOf(wanted);
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + wanted.length);
      const sel = window.getSelection()!;
      sel.removeAllRanges();
      sel.addRange(range);
      return;
    }
    throw new Error(`no text ${wanted}`);
  }, text);
  await page.waitForTimeout(50);
}

/**
 * A fresh signed-in writer (with `profile` fields) with one document of `content`, and
 * a page open on it (at `width` × `height` when given), ready to type.
 */
export async function openSeededDocument(
  e2e: E2E,
  content: string,
  title = "Essay",
  { width, height = 800, profile = {} }: { width?: number; height?: number; profile?: Record<string, unknown> } = {},
): Promise<{ id: string; email: string; page: Page }> {
  const { email, session } = await seedUserSession(e2e.baseUrl, profile);
  const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title, content }] })).json()) as {
    documents: Array<{ id: string }>;
  };
  const id = seeded.documents[0]!.id;
  const page = await e2e.newPage();
  if (width !== undefined) await page.setViewportSize({ width, height });
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents/${id}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor(POLL);
  return { id, email, page };
}
