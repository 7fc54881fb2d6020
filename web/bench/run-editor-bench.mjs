// Typing latency (key event to the next painted frame) and open time of the editor in
// Debian's Chromium, on generated 5,000- and 50,000-word documents and on 1 MB of
// text pasted into a short one (dirty, with the autosave saving it meanwhile).
//   node web/bench/run-editor-bench.mjs
// KESTRO_BENCH_CASES picks cases, e.g. "5000,50000,1mb-paste" (the default), "1mb".
// Budgets: p95 <= 16 ms at 5,000 words, <= 50 ms at 50,000 words (and on 1 MB).
// KESTRO_BENCH_LANGUAGE=1 runs the grammar checker (highlights drawn) and the
// readability analysis (as with the Readability tab shown); KESTRO_BENCH_TRANSLATE=1 runs
// inline translation for a Spanish writer of English; KESTRO_BENCH_PAUSE_EVERY=<n>
// pauses 1.5 s after every n keys, so their work after each pause meets the next keys.
// KESTRO_BENCH_KEYS sets the keys typed per document (200); KESTRO_BENCH_JSON=<file>
// also writes the figures there (the desktop writer bench prints them beside its own).
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { chromium } from "playwright-core";
import { serveDir } from "./serveDir.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = path.join(here, "dist");
await build({ configFile: path.join(here, "vite.bench.config.ts") });

const { server, origin } = await serveDir(dist);

const browser = await chromium.launch({
  executablePath: process.env.KESTRO_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run"],
});
const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
await page.goto(origin + "/");
await page.waitForFunction(() => !!window.kestroBench);

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};

const fixtures = await page.evaluate(() => window.kestroBench.fixturesRoundTrip());
if (process.env.KESTRO_BENCH_SHOW) console.log(await page.evaluate(() => window.kestroBench.showFixtures()));
console.log(`stored-document fixtures byte-identical in Chromium: ${fixtures.identical}/${fixtures.total}` + (fixtures.failures.length ? ` (differ: ${fixtures.failures.join(", ")})` : ""));

const KEYS = Number(process.env.KESTRO_BENCH_KEYS ?? 200);
// Pause between keys: 25 ms is a fast typist; 150 ms lets the work deferred to typing pauses run between keys.
const GAP_MS = Number(process.env.KESTRO_BENCH_GAP_MS ?? 25);
const results = [];
const bare = process.env.KESTRO_BENCH_BARE === "plain" ? "plain" : process.env.KESTRO_BENCH_BARE === "1";
const languageTools = process.env.KESTRO_BENCH_LANGUAGE === "1";
const inlineTranslation = process.env.KESTRO_BENCH_TRANSLATE === "1";
const pauseEvery = Number(process.env.KESTRO_BENCH_PAUSE_EVERY ?? 0);
// KESTRO_BENCH_CITATIONS=<n>: the documents also carry n citations and a bibliography.
const citations = Number(process.env.KESTRO_BENCH_CITATIONS ?? 0);
const cases = (process.env.KESTRO_BENCH_CASES ?? "5000,50000,1mb-paste").split(",").map((c) => c.trim());
for (const name of cases) {
  const mb = /^(\d+(?:\.\d+)?)mb(-paste)?$/.exec(name);
  const paste = !!mb?.[2];
  const words = mb ? await page.evaluate((bytes) => window.kestroBench.wordsForBytes(bytes), Number(mb[1]) * 1_000_000) : Number(name);
  const opens = [];
  for (let i = 0; i < (paste ? 1 : 3); i++) {
    opens.push((await page.evaluate(([w, b, p, l, t, c]) => window.kestroBench.open(w, b, p, l, t, c), [words, bare, paste, languageTools, inlineTranslation, citations])).openMs);
  }
  const text = "typing in a long document ";
  for (let i = 0; i < KEYS; i++) {
    await page.keyboard.type(text[i % text.length]);
    await page.waitForTimeout(pauseEvery > 0 && (i + 1) % pauseEvery === 0 ? 1500 : GAP_MS);
  }
  await page.waitForTimeout(400);
  const lat = await page.evaluate(() => window.kestroBench.latencies());
  const work = bare === "plain" ? [0] : (await page.evaluate(() => window.kestroBench.dispatchCost(200))).samples;
  const state = await page.evaluate(() => window.kestroBench.state());
  results.push({
    name,
    words,
    counted: state.wordCount,
    highlights: state.grammarHighlights,
    grade: state.grade,
    keys: lat.length,
    p50: percentile(lat, 50),
    p95: percentile(lat, 95),
    max: Math.max(...lat),
    openMedian: percentile(opens, 50),
    workP50: percentile(work, 50),
    workP95: percentile(work, 95),
  });
}
for (const r of results) {
  console.log(
    `${r.name} (${r.words} words${citations ? `, ${citations} citations and a bibliography` : ""}, counted ${r.counted}${languageTools ? `, ${r.highlights} grammar highlights, grade ${r.grade}` : ""}): key to paint p50 ${r.p50.toFixed(1)} ms, p95 ${r.p95.toFixed(1)} ms, max ${r.max.toFixed(1)} ms over ${r.keys} keys; editor work per key p50 ${r.workP50.toFixed(1)} ms, p95 ${r.workP95.toFixed(1)} ms; open ${r.openMedian.toFixed(0)} ms`,
  );
}
if (process.env.KESTRO_BENCH_JSON) fs.writeFileSync(process.env.KESTRO_BENCH_JSON, JSON.stringify({ keysPerDocument: KEYS, results }, null, 2));
await browser.close();
server.close();
