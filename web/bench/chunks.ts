// Which built files a page needs before it can run: the entry module, its static
// imports (recursively) and the style sheets, with their compressed sizes.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

export interface ChunkSet {
  files: string[];
  gzip: number;
  brotli: number;
  raw: number;
}

function staticImports(source: string): string[] {
  const found = new Set<string>();
  // import{a as b}from"./x.js"  |  import"./x.js"  (not import("./x.js"))
  for (const m of source.matchAll(/(?:\bfrom|\bimport)\s*"(\.{1,2}\/[^"]+\.js)"/g)) found.add(m[1]!);
  return [...found];
}

export function closure(distDir: string, entries: string[], exclude: ReadonlySet<string> = new Set()): ChunkSet {
  const seen = new Set<string>();
  const queue = [...entries];
  while (queue.length > 0) {
    const file = queue.shift()!;
    if (seen.has(file) || exclude.has(file)) continue;
    seen.add(file);
    if (!file.endsWith(".js")) continue;
    const source = fs.readFileSync(path.join(distDir, file), "utf8");
    for (const spec of staticImports(source)) queue.push(path.posix.join(path.posix.dirname(file), spec));
  }
  const files = [...seen].sort();
  let gzip = 0;
  let brotli = 0;
  let raw = 0;
  for (const file of files) {
    const bytes = fs.readFileSync(path.join(distDir, file));
    raw += bytes.length;
    gzip += zlib.gzipSync(bytes, { level: 9 }).length;
    brotli += zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  }
  return { files, gzip, brotli, raw };
}

/** The entry document's module script, module preloads and style sheets. */
export function entryFiles(distDir: string): string[] {
  const html = fs.readFileSync(path.join(distDir, "index.html"), "utf8");
  const files = new Set<string>();
  for (const m of html.matchAll(/<script[^>]+type="module"[^>]+src="\/([^"]+)"/g)) files.add(m[1]!);
  for (const m of html.matchAll(/<link[^>]+rel="(?:modulepreload|stylesheet)"[^>]+href="\/(assets\/[^"]+)"/g)) files.add(m[1]!);
  return [...files];
}

export function findChunk(distDir: string, prefix: string): string | null {
  const name = fs.readdirSync(path.join(distDir, "assets")).find((f) => f.startsWith(prefix) && f.endsWith(".js"));
  return name ? `assets/${name}` : null;
}

export const kb = (bytes: number) => `${(bytes / 1024).toFixed(1)} KB`;
