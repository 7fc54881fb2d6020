// Where a typed key's time goes in the whole app: the probe front end in Debian's
// headless Chromium against a stand-in, a generated document opened as a writer opens
// it, and the page's CPU profile while keys are typed at the writer bench's pace. Prints
// the functions that took the most time (their own, and with what they called), and
// the probe's key-to-paint figures of the same keys.
//   KESTRO_BENCH_PROBE=1 npx vite build --outDir /tmp/fe   (in web/)
//   npx tsx web/bench/writer/profileTyping.ts /tmp/fe [words 50000] [keys 150] [interval ms 70] [profile.json]
import fs from "node:fs";
import { chromium } from "playwright-core";
import { startStandIn } from "../../../stand-in/src/server.ts";
import { ANON_KEY, DEMO_USER } from "../../../stand-in/src/areas/identity.ts";
import { generateDocument } from "../generatedDocument.ts";
import { percentile } from "../keyToPaint.ts";
import { addKey, emptyBreakdown, TYPED_TEXT, type ProbeKey } from "./keys.ts";
import { probedPage } from "./chromiumApp.ts";

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number; columnNumber: number };
  children?: number[];
}
interface Profile {
  nodes: ProfileNode[];
  samples: number[];
  timeDeltas: number[];
}

interface TraceEvent {
  name: string;
  ph: string;
  ts: number;
  dur?: number;
  pid: number;
  tid: number;
  args?: any;
}

/** The renderer main thread's time by event, counting only the outermost events (nested ones apart). */
function summariseTrace(events: TraceEvent[], keys: number): void {
  const main = events.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain");
  if (!main) return console.log("no renderer main thread in the trace");
  const own = events.filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === "X" && e.dur !== undefined).sort((a, b) => a.ts - b.ts || b.dur! - a.dur!);
  const top = new Map<string, number>();
  const all = new Map<string, number>();
  let end = -1;
  for (const e of own) {
    all.set(e.name, (all.get(e.name) ?? 0) + e.dur! / 1000);
    if (e.ts >= end) {
      top.set(e.name, (top.get(e.name) ?? 0) + e.dur! / 1000);
      end = e.ts + e.dur!;
    }
  }
  if (process.env.KESTRO_TRACE_DUMP) {
    // One stretch of the thread, event by event, nested by depth.
    const from = own[Math.floor(own.length / 2)]!.ts;
    const stack: number[] = [];
    const lines: string[] = [];
    for (const e of own.filter((e) => e.ts >= from).slice(0, Number(process.env.KESTRO_TRACE_DUMP))) {
      while (stack.length && e.ts >= stack[stack.length - 1]!) stack.pop();
      const detail = e.args?.data ? [e.args.data.type, e.args.data.functionName, e.args.data.url?.replace(/^.*\//, ""), e.args.data.lineNumber].filter((x) => x !== undefined && x !== "").join(" ") : "";
      lines.push(`${((e.ts - from) / 1000).toFixed(2).padStart(8)} ${"  ".repeat(stack.length)}${e.name} ${(e.dur! / 1000).toFixed(2)} ${detail}`);
      stack.push(e.ts + e.dur!);
    }
    console.log(lines.join("\n"));
  }
  const show = (m: Map<string, number>) => [...m].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([n, v]) => `${(v / keys).toFixed(2).padStart(7)}  ${n}`).join("\n");
  console.log(`-- renderer main thread, outermost events, ms per key\n${show(top)}\n-- every event (nested counted again)\n${show(all)}`);
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Self and inclusive milliseconds per function, from the profile's samples. */
function rank(profile: Profile): { self: Map<string, number>; total: Map<string, number>; ms: number } {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map<number, number>();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const label = (n: ProfileNode) => {
    const f = n.callFrame;
    const file = f.url.replace(/^.*\//, "").replace(/\?.*$/, "");
    return `${f.functionName || "(anonymous)"} ${file}:${f.lineNumber + 1}`;
  };
  const self = new Map<string, number>();
  const total = new Map<string, number>();
  let ms = 0;
  profile.samples.forEach((id, i) => {
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    ms += dt;
    const leaf = byId.get(id)!;
    self.set(label(leaf), (self.get(label(leaf)) ?? 0) + dt);
    const seen = new Set<string>();
    for (let at: number | undefined = id; at !== undefined; at = parent.get(at)) {
      const l = label(byId.get(at)!);
      if (seen.has(l)) continue;
      seen.add(l);
      total.set(l, (total.get(l) ?? 0) + dt);
    }
  });
  return { self, total, ms };
}

async function main() {
  const [frontEnd, wordsArg, keysArg, intervalArg, out] = process.argv.slice(2);
  if (!frontEnd) throw new Error("usage: profileTyping.ts <probe front end> [words] [keys] [interval ms] [profile.json]");
  const words = Number(wordsArg ?? 50_000);
  const keys = Number(keysArg ?? 150);
  const interval = Number(intervalArg ?? 70);
  const standIn = await startStandIn({ dist: frontEnd });
  const browser = await chromium.launch({
    executablePath: process.env.KESTRO_CHROMIUM ?? "/usr/bin/chromium",
    args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  try {
    const base = standIn.origin;
    const post = (url: string, body: unknown, headers: Record<string, string> = {}) =>
      fetch(base + url, { method: "POST", headers: { "content-type": "application/json", ...headers }, body: JSON.stringify(body) });
    const session = await (await post("/auth/v1/token?grant_type=password", DEMO_USER, { apikey: ANON_KEY })).text();
    const title = `Benchmark ${words} words`;
    const seed = await post("/__control/documents/seed", { email: DEMO_USER.email, documents: [{ title, content: generateDocument(words, title) }] });
    const [doc] = ((await seed.json()) as { documents: Array<{ id: string }> }).documents;
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
    const { page, reports } = await probedPage(context);
    await context.addInitScript((value) => localStorage.setItem("sb-127-auth-token", value), session);
    await page.goto(`${base}/documents/${doc!.id}`);
    for (let i = 0; i < 600 && !reports.some((r) => r.kind === "usable" && r.data.screen === "document"); i++) await sleep(100);
    await sleep(2000);
    await page.keyboard.press("Control+End");
    await sleep(500);
    // KESTRO_PROFILE_EVAL: code run in the page before typing (to try a change by hand).
    if (process.env.KESTRO_PROFILE_EVAL) console.log("eval:", await page.evaluate(process.env.KESTRO_PROFILE_EVAL));
    await sleep(300);
    await page.keyboard.press("Control+Alt+Shift+F9");
    await sleep(300);
    const before = reports.length;
    const cdp = await context.newCDPSession(page);
    const tracing = process.env.KESTRO_TRACE === "1";
    const events: TraceEvent[] = [];
    if (tracing) {
      cdp.on("Tracing.dataCollected", (e) => events.push(...(e.value as unknown as TraceEvent[])));
      await cdp.send("Tracing.start", { categories: "devtools.timeline,disabled-by-default-devtools.timeline,blink.user_timing", transferMode: "ReportEvents" });
    }
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    await cdp.send("Profiler.start");
    const start = performance.now();
    for (let i = 0; i < keys; i++) {
      const wait = start + i * interval - performance.now();
      if (wait > 0) await sleep(wait);
      await page.keyboard.press(TYPED_TEXT[i % TYPED_TEXT.length]!);
    }
    const { profile } = (await cdp.send("Profiler.stop")) as { profile: Profile };
    if (process.env.KESTRO_PROFILE_SHOT) await page.screenshot({ path: process.env.KESTRO_PROFILE_SHOT });
    const elapsed = performance.now() - start;
    if (tracing) {
      const done = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
      await cdp.send("Tracing.end");
      await done;
      summariseTrace(events, keys);
    }
    await sleep(1500);
    if (out) fs.writeFileSync(out, JSON.stringify(profile));
    const figures = emptyBreakdown();
    for (const r of reports.slice(before)) if (r.kind === "keys") for (const k of r.data as ProbeKey[]) addKey(figures, k);
    const line = (name: string, v: number[]) => (v.length ? `${name} p50 ${percentile(v, 50).toFixed(1)} p95 ${percentile(v, 95).toFixed(1)}` : `${name} -`);
    console.log(`${words} words, ${figures.downToPaint.length}/${keys} keys: ${line("key to paint", figures.downToPaint)}; ${line("work", figures.work)}; ${line("down to dispatch", figures.downToDispatch)}; ${line("work to frame", figures.workToFrame)}; ${line("frame to paint", figures.frameToPaint)}`);
    const { self, total, ms } = rank(profile);
    const perKey = (v: number) => (v / keys).toFixed(2);
    console.log(`profiled ${ms.toFixed(0)} ms of ${elapsed.toFixed(0)} ms; ms per key:`);
    const idle = new Set(["(idle) :0", "(program) :0", "(root) :0"]);
    console.log("-- self");
    for (const [l, v] of [...self].filter(([l]) => !idle.has(l)).sort((a, b) => b[1] - a[1]).slice(0, 40)) console.log(`${perKey(v).padStart(7)}  ${l}`);
    console.log("-- with callees");
    for (const [l, v] of [...total].filter(([l]) => !idle.has(l)).sort((a, b) => b[1] - a[1]).slice(0, 80)) console.log(`${perKey(v).padStart(7)}  ${l}`);
    console.log(`idle ${perKey(self.get("(idle) :0") ?? 0)}, program ${perKey(self.get("(program) :0") ?? 0)}, gc ${perKey(self.get("(garbage collector) :0") ?? 0)}`);
  } finally {
    await browser.close();
    await standIn.close();
  }
}

main().then(
  () => process.exit(0),
  (error: unknown) => {
    console.error(error);
    process.exit(1);
  },
);
