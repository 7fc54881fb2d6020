import { defineConfig } from "vite";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

// Builds the benchmark page the way the app is built (production mode).
export default defineConfig({
  root: here,
  logLevel: "warn",
  build: { outDir: path.join(here, "dist"), emptyOutDir: true, target: "es2022" },
});
