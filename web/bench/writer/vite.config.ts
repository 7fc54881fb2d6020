// The app's own build (web/vite.config.ts), plus a list of what each output chunk
// holds, written to KESTRO_CHUNK_REPORT: the desktop writer bench reads it to size
// the routes and to name feature code that lands in the entry chunk. The built files
// are the same as those of `npm run -w web build`.
import fs from "node:fs";
import path from "node:path";
import { defineConfig, mergeConfig, type Plugin, type UserConfig } from "vite";
import appConfig from "../../vite.config.ts";

export interface ChunkReportEntry {
  isEntry: boolean;
  isDynamicEntry: boolean;
  facade: string | null;
  imports: string[];
  dynamicImports: string[];
  css: string[];
  modules: string[];
}

const webRoot = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const relative = (id: string) => {
  const clean = id.replace(/^\0/, "").replace(/\?.*$/, "");
  return clean.startsWith(webRoot) ? path.relative(webRoot, clean) : clean;
};

function chunkReport(file: string | undefined): Plugin {
  return {
    name: "kestro-chunk-report",
    apply: "build",
    // After Vite's own steps, which drop the JS chunks that only carried CSS.
    generateBundle: {
      order: "post",
      handler(_options, bundle) {
        if (!file) return;
        const report: Record<string, ChunkReportEntry> = {};
        for (const [name, output] of Object.entries(bundle)) {
          if (output.type !== "chunk") continue;
          report[name] = {
            isEntry: output.isEntry,
            isDynamicEntry: output.isDynamicEntry,
            facade: output.facadeModuleId ? relative(output.facadeModuleId) : null,
            imports: output.imports,
            dynamicImports: output.dynamicImports,
            css: [...(output.viteMetadata?.importedCss ?? [])],
            modules: output.moduleIds.map(relative),
          };
        }
        fs.mkdirSync(path.dirname(file), { recursive: true });
        fs.writeFileSync(file, JSON.stringify(report, null, 1));
      },
    },
  };
}

export default defineConfig(async (env) => {
  const base = typeof appConfig === "function" ? await appConfig(env) : appConfig;
  return mergeConfig(base as UserConfig, { plugins: [chunkReport(process.env.KESTRO_CHUNK_REPORT)] });
});
