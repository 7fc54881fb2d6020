// Benchmark (not a test): entry JS of the sign-in route and of the signed-in layout,
// compressed, and the largest contentful paint of "/documents" in Chromium against
// the stand-in. Run after `npm run -w web build`: `npm run -w web bench:pages`.
import { afterAll, beforeAll, it } from "vitest";
import { ANON_KEY, DEMO_USER } from "../../stand-in/src/areas/identity.ts";
import { distDir, startE2E, type E2E } from "../e2e/harness.ts";
import { closure, entryFiles, findChunk, kb } from "./chunks.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e?.close());

it("entry JS sizes", () => {
  const entry = closure(distDir, entryFiles(distDir));
  const entryJs = entry.files.filter((f) => f.endsWith(".js"));
  const js = closure(distDir, entryJs);
  console.log(`entry module (${js.files.length} files): gzip ${kb(js.gzip)}, brotli ${kb(js.brotli)}, raw ${kb(js.raw)}`);
  const signIn = ["LoginPage-", "AuthLayout-"].map((prefix) => findChunk(distDir, prefix)).filter((f): f is string => f !== null);
  const route = closure(distDir, [...entryJs, ...signIn]);
  console.log(`sign-in route "/login" (${route.files.length} files): gzip ${kb(route.gzip)}, brotli ${kb(route.brotli)}, raw ${kb(route.raw)}`);
  const layout = findChunk(distDir, "AppLayout-");
  if (layout) {
    const extra = closure(distDir, [layout], new Set(entry.files));
    console.log(`signed-in layout on top of the entry (${extra.files.length} files): gzip ${kb(extra.gzip)}, brotli ${kb(extra.brotli)}, raw ${kb(extra.raw)}`);
  } else {
    console.log("signed-in layout: no AppLayout chunk in this build");
  }
});

it("largest contentful paint of /documents", async () => {
  const token = await fetch(`${e2e.baseUrl}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { "content-type": "application/json", apikey: ANON_KEY },
    body: JSON.stringify(DEMO_USER),
  });
  const session = await token.json();
  const runs: number[] = [];
  for (let i = 0; i < 5; i++) {
    const context = await e2e.browser.newContext({ viewport: { width: 1600, height: 900 } });
    await context.addInitScript((value) => localStorage.setItem("sb-127-auth-token", value), JSON.stringify(session));
    const page = await context.newPage();
    await page.goto(`${e2e.baseUrl}/documents`, { waitUntil: "networkidle" });
    const lcp = await page.evaluate(
      () =>
        new Promise<number>((resolve) => {
          new PerformanceObserver((list) => {
            const entries = list.getEntries();
            resolve(entries[entries.length - 1]!.startTime);
          }).observe({ type: "largest-contentful-paint", buffered: true });
        }),
    );
    runs.push(lcp);
    await context.close();
  }
  runs.sort((a, b) => a - b);
  console.log(`LCP /documents over 5 cold loads: median ${runs[2]!.toFixed(0)} ms, min ${runs[0]!.toFixed(0)} ms, max ${runs[4]!.toFixed(0)} ms`);
});
