// Serves the web build on the stand-in's own origin the way the static host does:
// real files as they are, missing "/assets/..." as a plain 404 (a stale chunk must
// fail loudly, never come back as HTML), every other path as the entry document.
import fs from "node:fs/promises";
import path from "node:path";
import type http from "node:http";

export interface StaticOptions {
  dist: string;
  /** Extra headers for the HTML shell (security headers of the hosting rules). */
  htmlHeaders?: Record<string, string>;
}

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".ttf": "font/ttf",
  ".wasm": "application/wasm",
  ".txt": "text/plain; charset=utf-8",
  ".map": "application/json",
};

export function contentType(file: string): string {
  return TYPES[path.extname(file).toLowerCase()] ?? "application/octet-stream";
}

async function readFileIn(dist: string, urlPath: string): Promise<Buffer | null> {
  let decoded: string;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  const full = path.resolve(dist, "." + decoded);
  if (full !== dist && !full.startsWith(dist + path.sep)) return null;
  try {
    const stat = await fs.stat(full);
    if (!stat.isFile()) return null;
    return await fs.readFile(full);
  } catch {
    return null;
  }
}

export async function serveStatic(
  _req: http.IncomingMessage,
  res: http.ServerResponse,
  url: URL,
  options: StaticOptions,
): Promise<void> {
  const dist = path.resolve(options.dist);
  const file = url.pathname === "/" ? null : await readFileIn(dist, url.pathname);
  if (file) {
    const immutable = url.pathname.startsWith("/assets/");
    res.writeHead(200, {
      "content-type": contentType(url.pathname),
      "cache-control": immutable ? "public, max-age=31536000, immutable" : "no-cache",
    });
    res.end(file);
    return;
  }
  if (url.pathname.startsWith("/assets/")) {
    res.writeHead(404, { "content-type": "text/plain; charset=utf-8", "cache-control": "no-store" });
    res.end("Not found");
    return;
  }
  const index = await readFileIn(dist, "/index.html");
  if (!index) {
    res.writeHead(503, { "content-type": "text/plain; charset=utf-8", "cache-control": "no-store" });
    res.end("The web build is missing: run the build of web/ first.");
    return;
  }
  res.writeHead(200, { "content-type": TYPES[".html"]!, "cache-control": "no-cache", ...options.htmlHeaders });
  res.end(index);
}
