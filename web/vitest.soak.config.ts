import { defineConfig } from "vitest/config";

// Long reliability runs (web/bench/*.soak.ts), not part of the test command:
// npx vitest run --config web/vitest.soak.config.ts
export default defineConfig({
  test: { environment: "jsdom", include: ["bench/**/*.soak.ts"], testTimeout: 600_000 },
});
