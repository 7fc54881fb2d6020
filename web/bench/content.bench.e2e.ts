// Benchmark (not a test): typing in the paged view of documents with 30 formulas, in
// Debian's Chromium against the stand-in, and which chunks hold the typesetter, the
// highlighter and the equation editor. Run after `npm run -w web build`:
// `npm run -w web bench:pages -- content`.
// Budgets: key to paint p95 <= 16 ms at 5,000 words, <= 50 ms at 50,000 words; KaTeX,
// lowlight and MathLive outside the workspace chunk.
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, it } from "vitest";
import { control, distDir, installSession, seedUserSession, startE2E, type E2E } from "../e2e/harness.ts";
import { closure, entryFiles, findChunk, kb } from "./chunks.ts";
import { generateDocument } from "./generatedDocument.ts";
import { keyToPaint, latencyLine } from "./keyToPaint.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e?.close());

/** "continuous" measures the same documents without the paged view, for comparison. */
const VIEW = process.env.KESTRO_BENCH_VIEW ?? "paged";
const KEYS = Number(process.env.KESTRO_BENCH_KEYS ?? 150);
const GAP_MS = Number(process.env.KESTRO_BENCH_GAP_MS ?? 25);
const FORMULAS = ["E=mc^2", "\\frac{a}{b}", "\\sum_{i=1}^{n} x_i", "\\alpha+\\beta", "\\sqrt{x^2+y^2}", "\\int_0^1 f(x)\\,dx"];

/** A generated document with 30 formulas spread over its paragraphs. */
function withFormulas(words: number): string {
  const html = generateDocument(words, "Bench");
  const paragraphs = html.split("</p>");
  const step = Math.max(1, Math.floor(paragraphs.length / 30));
  let placed = 0;
  return paragraphs
    .map((p, i) => (placed < 30 && i > 0 && i % step === 0 && p.includes("<p>") ? `${p} where $${FORMULAS[placed++ % FORMULAS.length]}$ holds` : p))
    .join("</p>");
}

it("where the heavy pieces live", () => {
  const entry = closure(distDir, entryFiles(distDir));
  const shell = findChunk(distDir, "WorkspaceShell-");
  if (!shell) return console.log("content: no WorkspaceShell chunk in this build");
  const workspace = closure(distDir, [shell], new Set(entry.files));
  const heavy = (file: string) => {
    const source = fs.readFileSync(path.join(distDir, file), "utf8");
    return ["KaTeX parse error", "ML__", "highlightAuto"].filter((marker) => file.endsWith(".js") && source.includes(marker));
  };
  const inWorkspace = [...entry.files, ...workspace.files].flatMap((f) => heavy(f).map((m) => `${m} in ${f}`));
  console.log(`workspace on top of the entry: gzip ${kb(workspace.gzip)}, brotli ${kb(workspace.brotli)}; heavy pieces in it: ${inWorkspace.length === 0 ? "none" : inWorkspace.join(", ")}`);
  for (const prefix of ["mathDecorations-", "codeHighlight-", "mathlive"]) {
    const chunk = findChunk(distDir, prefix);
    if (chunk) console.log(`${prefix} chunk (lazy): gzip ${kb(closure(distDir, [chunk], new Set([...entry.files, ...workspace.files])).gzip)}`);
  }
});

it("key to paint in the paged view with 30 formulas", async () => {
  for (const words of [5000, 50000]) {
    const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es" });
    const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Bench", content: withFormulas(words) }] })).json()) as {
      documents: Array<{ id: string }>;
    };
    const page = await (await e2e.newContext()).newPage();
    await page.setViewportSize({ width: 1280, height: 900 });
    await installSession(page, e2e.baseUrl, session);
    await page.addInitScript((view) => localStorage.setItem("kestro.viewMode.default", view), VIEW);
    await page.goto(`${e2e.baseUrl}/documents/${seeded.documents[0]!.id}`);
    const prose = page.locator(".kestro-prose[contenteditable=true]");
    await prose.waitFor({ timeout: 60_000 });
    if (VIEW === "paged") await page.locator(".kestro-page-gap").first().waitFor({ timeout: 60_000 });
    await page.locator(".kestro-math-render").first().waitFor({ timeout: 60_000 });
    const formulas = await page.locator(".kestro-math-render").count();
    const pages = await page.locator(".kestro-page-gap").count();
    await prose.locator("p").nth(2).click();
    await page.keyboard.press("End");
    const latencies = await keyToPaint(page, KEYS, GAP_MS);
    console.log(`${words} words, ${VIEW} (${pages + 1} pages), ${formulas} formulas typeset: ${latencyLine(latencies)}`);
    await page.context().close();
  }
});
