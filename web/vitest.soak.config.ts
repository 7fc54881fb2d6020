import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// Long reliability runs (web/bench/*.soak.ts), not part of the test command. From the
// repository root or web/: npx vitest run --config web/vitest.soak.config.ts
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  test: { environment: "jsdom", include: ["bench/**/*.soak.ts"], testTimeout: 600_000 },
});
