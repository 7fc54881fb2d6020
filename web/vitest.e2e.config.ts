import { defineConfig } from "vitest/config";

// End-to-end tests: Debian's Chromium driven by playwright-core against the stand-in,
// which serves web/dist on its own origin. Each file starts its own stand-in.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // A busy 2-core machine needs more than the default second for a page to settle.
    expect: { poll: { timeout: 20_000 } },
    // In CI a test that fails is run once more, so a timing fault of a loaded machine does
    // not turn the whole run red; the report still names every retried test, and one that
    // fails twice fails the run.
    retry: process.env.CI ? 1 : 0,
    fileParallelism: true,
    maxWorkers: Number(process.env.KESTRO_E2E_WORKERS ?? 3),
  },
});
