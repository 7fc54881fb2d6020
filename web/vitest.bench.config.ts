import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Benchmarks of the front end's hot paths (web/bench/*.bench.ts): `npm run -w web bench`.
export default defineConfig({
  plugins: [react()],
  test: {
    environment: "node",
    benchmark: { include: ["bench/**/*.bench.ts"] },
  },
});
