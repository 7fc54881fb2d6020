// Brotli sizes of what the release build loads for the entry page, the sign-in route
// and the document route, from the chunk report of bench/writer/vite.config.ts, and
// the entry chunks that hold feature code (which belongs in a lazy route chunk).
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import type { ChunkReportEntry } from "./vite.config.ts";

export interface FileSet {
  files: string[];
  js: number;
  css: number;
}

export interface BundleFigures {
  entry: FileSet;
  signIn: FileSet;
  documentRoute: FileSet;
  /** The document route's files that the entry does not already load. */
  workspace: FileSet;
  /** Entry chunks with feature code in them: how many such modules, and the first of them. */
  featureInEntry: Array<{ file: string; count: number; modules: string[] }>;
  probeTraces: string[];
}

/**
 * Areas whose code belongs to a route or tool, not to the entry; an area's
 * registration (its feature.ts) is meant to be there.
 */
const FEATURE = /^src\/(?!app\/|core\/|ui\/|locales\/|main\.tsx)[^/]+\/(?!feature\.ts$)|node_modules\/(@tiptap|prosemirror-|pdfjs-dist|katex|mathlive|react-force-graph)/;

function brotli(file: string): number {
  return zlib.brotliCompressSync(fs.readFileSync(file), { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
}

export function bundleFigures(dist: string, report: Record<string, ChunkReportEntry>): BundleFigures {
  const sizes = new Map<string, number>();
  const size = (file: string) => {
    if (!sizes.has(file)) sizes.set(file, brotli(path.join(dist, file)));
    return sizes.get(file)!;
  };
  const closure = (roots: string[]): string[] => {
    const seen = new Set<string>();
    const queue = [...roots];
    while (queue.length > 0) {
      const file = queue.shift()!;
      if (seen.has(file)) continue;
      seen.add(file);
      const chunk = report[file];
      if (chunk) queue.push(...chunk.imports, ...chunk.css);
    }
    return [...seen].sort();
  };
  const set = (files: string[]): FileSet => ({
    files,
    js: files.filter((f) => f.endsWith(".js")).reduce((sum, f) => sum + size(f), 0),
    css: files.filter((f) => f.endsWith(".css")).reduce((sum, f) => sum + size(f), 0),
  });
  const byFacade = (facade: string) => Object.keys(report).filter((f) => report[f]!.facade === facade);
  const byName = (prefix: string) => Object.keys(report).filter((f) => path.basename(f).startsWith(prefix));

  // The entry document's own scripts too (theme-boot.js runs before the module).
  const html = fs.readFileSync(path.join(dist, "index.html"), "utf8");
  const classic = [...html.matchAll(/<script src="\/([^"]+)"/g)].map((m) => m[1]!);
  const entryChunks = Object.keys(report).filter((f) => report[f]!.isEntry);
  const entryFiles = closure([...entryChunks, ...classic]);
  const signInFiles = closure([...entryFiles, ...byFacade("src/auth/LoginPage.tsx"), ...byName("AuthLayout-")]);
  const documentFiles = closure([...entryFiles, ...byName("AppLayout-"), ...byFacade("src/documents/DocumentPage.tsx")]);
  const inEntry = new Set(entryFiles);

  const featureInEntry = entryFiles
    .filter((f) => report[f])
    .map((file) => ({ file, modules: report[file]!.modules.filter((m) => FEATURE.test(m)) }))
    .filter((f) => f.modules.length > 0)
    .map((f) => ({ file: f.file, count: f.modules.length, modules: f.modules.slice(0, 12) }));

  const probeTraces: string[] = [];
  for (const file of fs.readdirSync(path.join(dist, "assets"))) {
    const text = fs.readFileSync(path.join(dist, "assets", file), "latin1");
    if (text.includes("kestro-bench-probe") || text.includes("writerBenchProbe")) probeTraces.push(`assets/${file}`);
  }

  return {
    entry: set(entryFiles),
    signIn: set(signInFiles),
    documentRoute: set(documentFiles),
    workspace: set(documentFiles.filter((f) => !inEntry.has(f))),
    featureInEntry,
    probeTraces,
  };
}

// npx tsx web/bench/writer/bundle.ts <release dist> <chunk report> <output JSON>
if (process.argv[1] && import.meta.url.endsWith(path.basename(process.argv[1]))) {
  const [dist, reportFile, out] = process.argv.slice(2);
  if (!dist || !reportFile || !out) {
    console.error("usage: bundle.ts <release dist> <chunk report> <output JSON>");
    process.exit(2);
  }
  const figures = bundleFigures(dist, JSON.parse(fs.readFileSync(reportFile, "utf8")));
  fs.writeFileSync(out, JSON.stringify(figures, null, 1));
}
