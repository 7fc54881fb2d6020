// The authorship capture in Debian's Chromium on a 10,000-word document:
//   node web/bench/authorship/run.mjs
// Budget: the capture adds at most 0.2 ms per transaction (median and p95 printed);
// a writer at 60 words a minute (5 characters a second) for 60 s uploads at most once
// per 5 s.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { chromium } from "playwright-core";
import { serveDir } from "../serveDir.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = fs.mkdtempSync(path.join(os.tmpdir(), "kestro-capture-bench-"));
await build({ root: here, configFile: false, logLevel: "warn", build: { outDir: dist, emptyOutDir: true, target: "es2022", chunkSizeWarningLimit: 4096 } });
const { server, origin } = await serveDir(dist);
const browser = await chromium.launch({
  executablePath: process.env.KESTRO_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run"],
});
const seconds = Number(process.env.KESTRO_BENCH_WRITER_SECONDS ?? 60);
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(origin + "/");
  await page.waitForFunction(() => !!window.kestroCaptureBench, null, { timeout: 60_000 });
  const words = await page.evaluate(() => window.kestroCaptureBench.words);
  await page.evaluate(() => window.kestroCaptureBench.capture(10)); // warm-up
  const capture = [];
  for (let i = 0; i < 5; i++) capture.push(...(await page.evaluate(() => window.kestroCaptureBench.capture(40))));
  const dispatch = (await page.evaluate(() => window.kestroCaptureBench.dispatch(300))).slice(20);
  const writer = await page.evaluate((s) => window.kestroCaptureBench.writer(s, 200), seconds);

  const percentile = (values, p) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
  };
  const gaps = writer.uploads.slice(1).map((t, i) => t - writer.uploads[i]);
  const minGap = gaps.length ? Math.min(...gaps) : Infinity;
  console.log(`authorship capture on a ${words}-word document, Chromium ${browser.version()}`);
  console.log(`capture per transaction       median ${percentile(capture, 50).toFixed(4)} ms   p95 ${percentile(capture, 95).toFixed(4)} ms   budget 0.2 ms   ${percentile(capture, 95) <= 0.2 ? "met" : "MISSED"}`);
  console.log(`whole keystroke dispatch      median ${percentile(dispatch, 50).toFixed(3)} ms   p95 ${percentile(dispatch, 95).toFixed(3)} ms   (for scale)`);
  console.log(`writer ${seconds} s at 60 wpm: ${writer.keys} keys, ${writer.events} events, ${writer.uploads.length} uploads, shortest gap ${minGap === Infinity ? "—" : (minGap / 1000).toFixed(2) + " s"}   budget >= 5 s   ${minGap >= 4990 ? "met" : "MISSED"}`);
} finally {
  await browser.close();
  server.close();
}
