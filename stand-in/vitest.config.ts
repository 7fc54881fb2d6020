import { defineConfig } from "vitest/config";

// Generous time-outs: on a busy machine a real HTTP round trip plus password hashing
// can take seconds; a hang still fails.
export default defineConfig({ test: { include: ["test/**/*.test.ts"], testTimeout: 20_000, hookTimeout: 20_000 } });
