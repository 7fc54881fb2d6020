import { defineConfig, loadEnv } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { brandHostsHtml } from "./src/core/brand/htmlPlugin.ts";
import { hostingFiles } from "./src/app/hosting/hostingPlugin.ts";
import { benchProbe } from "./src/app/bench/benchProbeGuard.ts";

export default defineConfig(({ mode }) => {
  const env = loadEnv(mode, fileURLToPath(new URL(".", import.meta.url)), ["VITE_", "KESTRO_"]);
  return {
  plugins: [react(), brandHostsHtml(env), hostingFiles(env), benchProbe(env.KESTRO_BENCH_PROBE === "1")],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    target: "es2022",
    // The desktop app draws with WebKitGTK, which still wants some properties prefixed
    // (user-select): naming a Safari target makes the CSS minifier add them.
    cssTarget: ["chrome111", "firefox114", "safari16.4"],
    // Fonts stay files: the content security policy loads fonts only from the app itself.
    assetsInlineLimit: (file: string) => (/\.(woff2?|ttf|otf)$/i.test(file) ? false : undefined),
    rollupOptions: {
      output: {
        // Dozens of tiny chunks (an icon, a store) each cost the desktop app a request
        // through its own scheme and a module record at start; those loaded together
        // anyway are merged.
        experimentalMinChunkSize: 8_000,
        // One chunk per interface language instead of one per area file.
        manualChunks(id) {
          const locale = /\/src\/locales\/(es|ru|uk|zh)\/[^/]+\.json$/.exec(id);
          return locale ? `locale-${locale[1]}` : undefined;
        },
      },
    },
  },
  server: { port: 5173, strictPort: true },
  };
});
