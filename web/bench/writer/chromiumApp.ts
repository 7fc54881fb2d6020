// The same app, documents and probe as the desktop writer bench, in Debian's headless
// Chromium against a stand-in on a free port: the engine-for-engine comparison for the
// shell's figures (the editor bench page in run-editor-bench.mjs has no app around
// the editor). Keys go in through the DevTools protocol, so the figures start at the
// page's keydown; start-up is a page load in a running browser, not a process start.
//   npx tsx web/bench/writer/chromiumApp.ts <probe front end> <output JSON> <runs> <keys> <key interval ms> <minutes>
import fs from "node:fs";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { startStandIn } from "../../../stand-in/src/server.ts";
import { ANON_KEY, DEMO_USER } from "../../../stand-in/src/areas/identity.ts";
import { generateDocument } from "../generatedDocument.ts";
import { addKey, emptyBreakdown, SUSTAINED_TEXT, TYPED_TEXT, type KeyBreakdown, type ProbeKey } from "./keys.ts";

export interface ChromiumAppKeys extends KeyBreakdown {
  words: number;
  sent: number;
  serialisedMs: number[];
}

export interface ChromiumAppFigures {
  loadToSignIn: number[];
  loadToDocument: number[];
  typing: { small: ChromiumAppKeys | null; large: ChromiumAppKeys | null; sustained: ChromiumAppKeys | null };
  opening: { clickToPaint: number[]; words: number };
}

interface Report {
  kind: string;
  data: any;
}

const VIEWPORT = { width: 1200, height: 800 };
const ARGS = ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor<T>(what: string, timeoutMs: number, probe: () => T | null): Promise<T> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = probe();
    if (value !== null) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

/** A page whose probe reports land in `reports`. */
export async function probedPage(context: BrowserContext): Promise<{ page: Page; reports: Report[] }> {
  const reports: Report[] = [];
  await context.exposeFunction("__kestroBenchReport", (line: string) => {
    const rest = line.replace(/^kestro-bench-probe /, "");
    const space = rest.indexOf(" ");
    reports.push({ kind: rest.slice(0, space), data: JSON.parse(rest.slice(space + 1)) });
  });
  await context.addInitScript(() => {
    window.addEventListener("kestro:testlog", (event) =>
      (window as unknown as { __kestroBenchReport(line: string): void }).__kestroBenchReport(String((event as CustomEvent).detail)),
    );
  });
  return { page: await context.newPage(), reports };
}

async function type(page: Page, reports: Report[], text: string, count: number, intervalMs: number): Promise<ChromiumAppKeys> {
  await page.keyboard.press("Control+End");
  await sleep(500);
  const before = reports.length;
  await page.keyboard.press("Control+Alt+Shift+F9");
  const targets = await waitFor("the probe's answer", 10_000, () => reports.slice(before).find((r) => r.kind === "targets") ?? null);
  if (!targets.data.document) throw new Error(`no editable document on ${targets.data.path}`);
  const start = performance.now();
  for (let i = 0; i < count; i++) {
    const wait = start + i * intervalMs - performance.now();
    if (wait > 0) await sleep(wait);
    const c = text[i % text.length]!;
    await page.keyboard.press(c === "\n" ? "Enter" : c);
  }
  // Return presses make no character, and the page counts characters.
  const sent = [...Array(count).keys()].filter((i) => text[i % text.length] !== "\n").length;
  const records = new Map<number, ProbeKey>();
  await waitFor(`the timings of ${sent} keys`, 30_000, () => {
    for (const r of reports.slice(before)) if (r.kind === "keys") for (const k of r.data) records.set(k.n, k);
    return records.size >= sent ? true : null;
  }).catch(() => undefined);
  const serialisedMs = reports.slice(before).filter((r) => r.kind === "serialised").flatMap((r) => r.data.map((e: { ms: number }) => e.ms));
  const figures: ChromiumAppKeys = { ...emptyBreakdown(), words: targets.data.document.words, sent, serialisedMs };
  for (const k of records.values()) addKey(figures, k);
  return figures;
}

export async function measure(frontEnd: string, runs: number, keys: number, intervalMs: number, minutes: number): Promise<ChromiumAppFigures> {
  const figures: ChromiumAppFigures = {
    loadToSignIn: [],
    loadToDocument: [],
    typing: { small: null, large: null, sustained: null },
    opening: { clickToPaint: [], words: 0 },
  };
  const standIn = await startStandIn({ dist: frontEnd });
  const browser = await chromium.launch({ executablePath: process.env.KESTRO_CHROMIUM ?? "/usr/bin/chromium", args: ARGS });
  try {
    const base = standIn.origin;
    // The demo writer, signed in before: the identity session as the app stores it.
    const { email } = DEMO_USER;
    const post = (url: string, body: unknown, headers: Record<string, string> = {}) =>
      fetch(base + url, { method: "POST", headers: { "content-type": "application/json", ...headers }, body: JSON.stringify(body) });
    const session = await (await post("/auth/v1/token?grant_type=password", DEMO_USER, { apikey: ANON_KEY })).text();
    const seed = await post("/__control/documents/seed", {
      email,
      documents: [
        { title: "Benchmark 50,000 words", content: generateDocument(50_000, "Benchmark 50,000 words") },
        { title: "Benchmark 5,000 words", content: generateDocument(5_000, "Benchmark 5,000 words") },
      ],
    });
    const [large, small] = ((await seed.json()) as { documents: Array<{ id: string }> }).documents as [{ id: string }, { id: string }];

    for (let i = 0; i <= runs; i++) {
      const context = await browser.newContext({ viewport: VIEWPORT });
      const { page, reports } = await probedPage(context);
      await page.goto(`${base}/login`);
      const usable = await waitFor("the sign-in form", 30_000, () => reports.find((r) => r.kind === "usable") ?? null);
      const origin = await page.evaluate(() => performance.timeOrigin);
      if (i > 0) figures.loadToSignIn.push(usable.data.painted - origin);
      await context.close();
    }

    for (let i = 0; i <= runs; i++) {
      await post(`/__control/documents/${small.id}/edit`, { brief: `start ${i}` });
      const context = await browser.newContext({ viewport: VIEWPORT });
      const { page, reports } = await probedPage(context);
      await context.addInitScript((value) => localStorage.setItem("sb-127-auth-token", value), session);
      await page.goto(`${base}/`);
      const usable = await waitFor("the last document", 60_000, () => reports.find((r) => r.kind === "usable" && r.data.screen === "document") ?? null);
      if (usable.data.id !== small.id) throw new Error(`opened ${usable.data.id}, not the last document`);
      const origin = await page.evaluate(() => performance.timeOrigin);
      if (i === 0) {
        await context.close();
        continue;
      }
      figures.loadToDocument.push(usable.data.painted - origin);
      if (i === 1) figures.typing.small = await type(page, reports, TYPED_TEXT, keys, intervalMs);

      await page.click('a[href="/documents"]');
      const row = page.locator(`a[href="/documents/${large.id}"]`);
      await row.waitFor({ state: "visible", timeout: 30_000 });
      const box = (await row.boundingBox())!;
      const before = reports.length;
      await page.mouse.click(box.x + Math.min(box.width / 2, 40), box.y + box.height / 2);
      const opened = await waitFor("the 50,000-word document", 60_000, () => reports.slice(before).find((r) => r.kind === "opened") ?? null);
      figures.opening.clickToPaint.push(opened.data.painted - opened.data.clicked);
      figures.opening.words = opened.data.words;
      if (i === runs) {
        figures.typing.large = await type(page, reports, TYPED_TEXT, keys, intervalMs);
        figures.typing.sustained = await type(page, reports, SUSTAINED_TEXT, Math.round((minutes * 60_000) / intervalMs), intervalMs);
      }
      await context.close();
    }
  } finally {
    await browser.close();
    await standIn.close();
  }
  return figures;
}

if (process.argv[1]?.endsWith("chromiumApp.ts")) {
  const [frontEnd, out, runs, keys, interval, minutes] = process.argv.slice(2);
  if (!frontEnd || !out) {
    console.error("usage: chromiumApp.ts <probe front end> <output JSON> <runs> <keys> <key interval ms> <minutes of sustained typing>");
    process.exit(2);
  }
  measure(frontEnd, Number(runs ?? 3), Number(keys ?? 200), Number(interval ?? 70), Number(minutes ?? 1)).then(
    (figures) => {
      fs.writeFileSync(out, JSON.stringify(figures, null, 1));
      process.exit(0);
    },
    (error: unknown) => {
      console.error(`chromium app bench: ${String((error as Error)?.stack ?? error)}`);
      process.exit(1);
    },
  );
}
