import { defineConfig } from "vitest/config";

// Benchmarks against the built web/dist; they print figures and assert nothing.
export default defineConfig({
  test: {
    environment: "node",
    include: ["bench/**/*.bench.e2e.ts"],
    testTimeout: 120_000,
    hookTimeout: 60_000,
  },
});
