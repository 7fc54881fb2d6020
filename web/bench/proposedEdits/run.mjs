// Proposed-edit batches in Debian's Chromium on a 50,000-word document:
//   node web/bench/proposedEdits/run.mjs
// Budgets: Markdown projection <= 15 ms; anchor and show a 200-edit batch <= 150 ms;
// accept all <= 250 ms; a keystroke (script, style and layout) while the batch is shown
// stays within the editor's 50 ms budget. Prints median and p95 of each.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { chromium } from "playwright-core";
import { serveDir } from "../serveDir.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = fs.mkdtempSync(path.join(os.tmpdir(), "kestro-batch-bench-"));
await build({
  root: here,
  configFile: false,
  logLevel: "warn",
  build: { outDir: dist, emptyOutDir: true, target: "es2022", chunkSizeWarningLimit: 4096 },
});

const { server, origin } = await serveDir(dist);

const browser = await chromium.launch({
  executablePath: process.env.KESTRO_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(origin + "/");
  await page.waitForFunction(() => !!window.kestroBatchBench, null, { timeout: 60_000 });
  const words = await page.evaluate(() => window.kestroBatchBench.words);

  const projection = [];
  for (let i = 0; i < 45; i++) {
    const ms = await page.evaluate(() => window.kestroBatchBench.projection());
    if (i >= 5) projection.push(ms);
  }
  const anchorAndShow = [];
  const acceptAll = [];
  const anchorOnly = [];
  const showScript = [];
  for (let i = 0; i < 23; i++) {
    const r = await page.evaluate(() => window.kestroBatchBench.batchCycle());
    if (r.pending !== 200) throw new Error(`expected 200 pending edits, got ${r.pending}`);
    if (i >= 3) {
      anchorAndShow.push(r.anchorAndShow);
      acceptAll.push(r.acceptAll);
      anchorOnly.push(r.anchorOnly);
      showScript.push(r.showScript);
    }
  }

  const typing = [];
  const typingBare = [];
  for (let i = 0; i < 3; i++) {
    typing.push(...(await page.evaluate(() => window.kestroBatchBench.typing(60, true))).slice(5));
    typingBare.push(...(await page.evaluate(() => window.kestroBatchBench.typing(60, false))).slice(5));
  }

  const percentile = (values, p) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
  };
  const row = (name, values, budget) =>
    `${name.padEnd(28)} median ${percentile(values, 50).toFixed(1).padStart(6)} ms   p95 ${percentile(values, 95)
      .toFixed(1)
      .padStart(6)} ms   budget ${budget} ms`;
  console.log(`edit batches on a ${words}-word document, Chromium ${browser.version()}`);
  console.log(row("Markdown projection", projection, 15));
  console.log(row("anchor and show 200 edits", anchorAndShow, 150));
  console.log(row("  of which anchoring", anchorOnly, 150));
  console.log(row("  script before layout", showScript, 150));
  console.log(row("accept all 200 edits", acceptAll, 250));
  console.log(row("a keystroke, 200 edits shown", typing, 50));
  console.log(row("a keystroke, no edits shown", typingBare, 50));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dist, { recursive: true, force: true });
}
