// Typing latency (key event to the next painted frame) in Debian's Chromium on a
// 50,000-word document: in suggesting mode with 200 suggestions in the text, with a
// 200-edit batch pending in the review bar, and with neither, for comparison.
//   node web/bench/review/run.mjs
// Budget: p95 <= 50 ms at 50,000 words. KESTRO_BENCH_KEYS sets the keys per case (150).
// "Editor work per key" is the synchronous part (input, listeners, DOM, layout), which a
// loaded machine disturbs less than the frame timing.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import react from "@vitejs/plugin-react";
import { chromium } from "playwright-core";
import { serveDir } from "../serveDir.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = fs.mkdtempSync(path.join(os.tmpdir(), "kestro-review-bench-"));
await build({
  root: here,
  configFile: false,
  logLevel: "warn",
  plugins: [react()],
  build: { outDir: dist, emptyOutDir: true, target: "es2022", chunkSizeWarningLimit: 8192 },
});

const { server, origin } = await serveDir(dist);
const browser = await chromium.launch({
  executablePath: process.env.KESTRO_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run"],
});
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(origin + "/");
  await page.waitForFunction(() => !!window.kestroReviewBench, null, { timeout: 60_000 });
  const words = await page.evaluate(() => window.kestroReviewBench.words);
  const KEYS = Number(process.env.KESTRO_BENCH_KEYS ?? 150);
  console.log(`review on a ${words}-word document, Chromium ${browser.version()}`);
  for (const which of ["plain", "suggesting", "batch"]) {
    const opened = await page.evaluate((w) => window.kestroReviewBench.open(w), which);
    const text = "typing in a long document ";
    for (let i = 0; i < KEYS; i++) {
      await page.keyboard.type(text[i % text.length]);
      await page.waitForTimeout(25);
    }
    await page.waitForTimeout(400);
    const lat = (await page.evaluate(() => window.kestroReviewBench.latencies())).slice(5);
    const tracked = await page.evaluate(() => window.kestroReviewBench.tracked());
    const work = await page.evaluate(() => window.kestroReviewBench.work(150));
    console.log(
      `${which.padEnd(11)} (${opened.suggestions} suggestions${which === "suggesting" ? `, ${tracked} after typing` : ""}, ${opened.pendingEdits} pending edits): ` +
        `key to paint p50 ${percentile(lat, 50).toFixed(1)} ms, p95 ${percentile(lat, 95).toFixed(1)} ms, max ${Math.max(...lat).toFixed(1)} ms over ${lat.length} keys (budget p95 50 ms); ` +
        `editor work per key p50 ${percentile(work, 50).toFixed(1)} ms, p95 ${percentile(work, 95).toFixed(1)} ms`,
    );
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dist, { recursive: true, force: true });
}
