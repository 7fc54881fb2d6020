// Serves the web build on the stand-in's own origin the way the static host does:
// real files as they are, missing "/assets/..." as a plain 404 (a stale chunk must
// fail loudly, never come back as HTML), every other path as the entry document, and
// the header rules of the build's "_headers" file on every answer.
import fs from "node:fs/promises";
import path from "node:path";
import type http from "node:http";

export interface StaticOptions {
  dist: string;
  /** Extra headers for the HTML shell (security headers of the hosting rules). */
  htmlHeaders?: Record<string, string>;
  /** Rewrites the entry document before it is sent (the stand-in names its own extra origins). */
  transformHtml?: (html: string) => string;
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

export interface HeaderRule {
  pattern: string;
  headers: Array<[string, string]>;
}

/** Reads the header rules of a build (its "_headers" file: a path pattern, then indented "Name: value" lines). */
export function parseHeaderRules(text: string): HeaderRule[] {
  const rules: HeaderRule[] = [];
  for (const line of text.split(/\r?\n/)) {
    if (!line.trim() || line.trimStart().startsWith("#")) continue;
    if (!/^\s/.test(line)) {
      rules.push({ pattern: line.trim(), headers: [] });
      continue;
    }
    const colon = line.indexOf(":");
    const rule = rules[rules.length - 1];
    if (rule && colon > 0) rule.headers.push([line.slice(0, colon).trim(), line.slice(colon + 1).trim()]);
  }
  return rules;
}

function matches(pattern: string, pathname: string): boolean {
  if (pattern.endsWith("*")) return pathname.startsWith(pattern.slice(0, -1));
  return pathname === pattern;
}

/** Headers of every matching rule, later rules overriding earlier ones. */
export function headersFor(rules: HeaderRule[], pathname: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const rule of rules) {
    if (!matches(rule.pattern, pathname)) continue;
    for (const [name, value] of rule.headers) out[name.toLowerCase()] = value;
  }
  return out;
}

async function headerRulesOf(dist: string): Promise<HeaderRule[]> {
  try {
    return parseHeaderRules(await fs.readFile(path.join(dist, "_headers"), "utf8"));
  } catch {
    return [];
  }
}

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
  const rules = headersFor(await headerRulesOf(dist), url.pathname);
  const file = url.pathname === "/" ? null : await readFileIn(dist, url.pathname);
  if (file) {
    const immutable = url.pathname.startsWith("/assets/");
    res.writeHead(200, {
      "content-type": contentType(url.pathname),
      "cache-control": immutable ? "public, max-age=31536000, immutable" : "no-cache",
      ...rules,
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
  // The HTML shell keeps the host's default revalidating cache, whatever the rules say.
  res.writeHead(200, { ...rules, "content-type": TYPES[".html"]!, "cache-control": "no-cache", ...options.htmlHeaders });
  res.end(options.transformHtml ? options.transformHtml(index.toString("utf8")) : index);
}
