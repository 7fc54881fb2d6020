import { defineConfig } from "vitest/config";

// Page benchmarks against the built web/dist (bench/*.bench.e2e.ts): they print
// figures and assert nothing. `npm run -w web bench:pages` after a build.
export default defineConfig({
  test: {
    environment: "node",
    include: ["bench/**/*.bench.e2e.ts"],
    testTimeout: 120_000,
    hookTimeout: 60_000,
  },
});
