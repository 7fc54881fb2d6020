import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Unit tests: jsdom, no network, no browser.
export default defineConfig({
  plugins: [react()],
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    // Real editors in jsdom take seconds when the 2-core machine is busy.
    testTimeout: 20_000,
    setupFiles: ["src/testSetup.ts"],
  },
});
