// Benchmark (not a test): typing in the real workspace with all of the editor's chrome
// (toolbar, status bar, header, tab strip) and three open tabs, two documents and a
// source beside them, in Debian's Chromium against the stand-in; and the size of the
// workspace's code. Run after `npm run -w web build`: `npm run -w web bench:pages -- workspace`.
// Budgets: key to paint p95 <= 16 ms at 5,000 words, <= 50 ms at 50,000 words;
// workspace chunk <= 300 KB compressed.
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

const KEYS = Number(process.env.KESTRO_BENCH_KEYS ?? 150);
const GAP_MS = Number(process.env.KESTRO_BENCH_GAP_MS ?? 25);


it("workspace chunk size", () => {
  const entry = closure(distDir, entryFiles(distDir));
  const shell = findChunk(distDir, "WorkspaceShell-");
  if (!shell) return console.log("workspace: no WorkspaceShell chunk in this build");
  const extra = closure(distDir, [shell], new Set(entry.files));
  console.log(`workspace (document view, editor and chrome) on top of the entry (${extra.files.length} files): gzip ${kb(extra.gzip)}, brotli ${kb(extra.brotli)}, raw ${kb(extra.raw)}`);
});

it("key to paint with the chrome and three tabs", async () => {
  for (const words of [5000, 50000]) {
    const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es" });
    const seeded = (await (
      await control(e2e, "/__control/documents/seed", {
        email,
        documents: [
          { title: "Other chapter", content: generateDocument(800, "Other chapter") },
          { title: "Bench", content: generateDocument(words, "Bench") },
        ],
      })
    ).json()) as { documents: Array<{ id: string }> };
    const page = await (await e2e.newContext()).newPage();
    await page.setViewportSize({ width: 1280, height: 900 });
    await installSession(page, e2e.baseUrl, session);
    await page.goto(`${e2e.baseUrl}/documents/${seeded.documents[0]!.id}`);
    await page.locator(".kestro-prose[contenteditable=true]").waitFor({ timeout: 60_000 });
    await page.goto(`${e2e.baseUrl}/library/source/bench-source`);
    await page.locator("[data-pdf-pane]").waitFor({ timeout: 60_000 });
    const started = Date.now();
    await page.goto(`${e2e.baseUrl}/documents/${seeded.documents[1]!.id}`);
    const prose = page.locator(`[data-document-id="${seeded.documents[1]!.id}"] .kestro-prose[contenteditable=true]`);
    await prose.waitFor({ timeout: 60_000 });
    const openMs = Date.now() - started;
    const tabs = await page.locator("[role=tablist] [role=tab]").count();
    // The caret at the end of the third paragraph: typing lands inside the document, not at its very end.
    await prose.locator("p").nth(2).click();
    await page.keyboard.press("End");
    const latencies = await keyToPaint(page, KEYS, GAP_MS);
    console.log(
      `${words} words, ${tabs} tabs, chrome mounted: ${latencyLine(latencies)}; open ${openMs} ms`,
    );
    await page.context().close();
  }
});
