// The one direction of dependencies in web/src: ui -> core -> editor -> areas -> app.
// A file imports only its own layer or the ones before it; an area reaches another
// area only through that area's index.ts, and the app reaches an area through its
// index.ts or feature.ts. Of core, the kit may use only the catalogues (its own labels)
// and the link allow-list. The sources are read as text; no bundler involved.
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

type Layer = "ui" | "core" | "editor" | "area" | "app";

const RANK: Record<Layer, number> = { ui: 0, core: 1, editor: 2, area: 3, app: 4 };

/** The parts of core the kit builds on: its labels' catalogues and the link allow-list. */
const KIT_USES_OF_CORE = ["core/i18n/", "core/links/"];

/** Folders directly under src that are not product areas. */
const FIXED: Record<string, Layer> = { ui: "ui", core: "core", editor: "editor", app: "app", locales: "ui" };

/** `path` relative to src, with "/" separators. */
function layerOf(path: string): { layer: Layer; area: string | null } {
  const slash = path.indexOf("/");
  if (slash < 0) return { layer: "app", area: null }; // main.tsx and its siblings start the app
  const top = path.slice(0, slash);
  const fixed = FIXED[top];
  return fixed ? { layer: fixed, area: null } : { layer: "area", area: top };
}

/** The relative module specifiers a source file imports, statically, dynamically or for types. */
function importSpecifiers(source: string): string[] {
  const found = new Set<string>();
  const patterns = [
    /^\s*(?:import|export)\b[^"'`;]*?\bfrom\s*["'](\.{1,2}\/[^"']+)["']/gm,
    /^\s*import\s*["'](\.{1,2}\/[^"']+)["']/gm,
    /\bimport\(\s*["'](\.{1,2}\/[^"']+)["']\s*\)/g,
  ];
  for (const pattern of patterns) for (const m of source.matchAll(pattern)) found.add(m[1]!);
  return [...found];
}

/** The imported path relative to src; "../..." when it leaves src. */
function resolve(from: string, specifier: string): string {
  const parts = from.split("/").slice(0, -1);
  let outside = 0;
  for (const piece of specifier.split("/")) {
    if (piece === "." || piece === "") continue;
    if (piece !== "..") parts.push(piece);
    else if (parts.length > 0) parts.pop();
    else outside++;
  }
  return "../".repeat(outside) + parts.join("/");
}

interface Violation {
  file: string;
  imports: string;
  rule: string;
}

function entryOf(target: string, area: string): string {
  return target.slice(area.length + 1);
}

/** Why `file` may not import `target` (both relative to src), or null when it may. */
function ruleBroken(file: string, target: string): string | null {
  if (target.startsWith("../")) return null; // outside src: packages, the stand-in's shared types
  const from = layerOf(file);
  const to = layerOf(target);
  if (from.layer === "ui" && to.layer === "core") {
    return KIT_USES_OF_CORE.some((folder) => target.startsWith(folder)) ? null : "the kit may use only core/i18n and core/links of core";
  }
  if (RANK[to.layer] > RANK[from.layer]) return `${from.layer} may not import ${to.layer === "area" ? `the ${to.area} area` : to.layer}`;
  if (to.layer !== "area") return null;
  const entry = entryOf(target, to.area!);
  if (from.layer === "area" && from.area !== to.area && entry !== "index.ts") {
    return `another area is reached only through ${to.area}/index.ts`;
  }
  if (from.layer === "app" && entry !== "index.ts" && entry !== "feature.ts") {
    return `the app reaches an area only through ${to.area}/index.ts or ${to.area}/feature.ts`;
  }
  return null;
}

/** Every import in `files` (path relative to src -> source) that goes against the direction. */
function findViolations(files: ReadonlyMap<string, string>): Violation[] {
  const violations: Violation[] = [];
  for (const [file, source] of files) {
    for (const specifier of importSpecifiers(source)) {
      const target = resolve(file, specifier);
      const rule = ruleBroken(file, target);
      if (rule) violations.push({ file, imports: target, rule });
    }
  }
  return violations;
}

const SRC = path.dirname(new URL(import.meta.url).pathname);

function sourcesUnderSrc(): Map<string, string> {
  const files = new Map<string, string>();
  for (const entry of fs.readdirSync(SRC, { recursive: true, encoding: "utf8" })) {
    if (!/\.(ts|tsx)$/.test(entry)) continue;
    const relative = entry.split(path.sep).join("/");
    files.set(relative, fs.readFileSync(path.join(SRC, entry), "utf8"));
  }
  return files;
}

describe("dependency direction", () => {
  it("holds for every file under web/src", () => {
    const files = sourcesUnderSrc();
    expect(files.size).toBeGreaterThan(100);
    const report = findViolations(files).map((v) => `${v.file} imports ${v.imports}: ${v.rule}`);
    expect(report).toEqual([]);
  });

  it.each([
    ["core/session/AuthBootstrap.tsx", 'import { editorStore } from "../../editor/editorStore.ts";', "core may not import editor"],
    ["editor/autosave/autosaveDeps.ts", 'import { getDocument } from "../../documents/documentsApi.ts";', "editor may not import the documents area"],
    ["documents/home/DashboardPage.tsx", 'import { PageSkeleton } from "../../app/screens/FullscreenLoader.tsx";', "area may not import app"],
    ["assistant/AssistantLabPage.tsx", 'import { DocumentLoader } from "../documents/DocumentPage.tsx";', "another area is reached only through documents/index.ts"],
    ["assistant/AssistantLabPage.tsx", 'const page = () => import("../documents/DocumentPage.tsx");', "another area is reached only through documents/index.ts"],
    ["app/routes.tsx", 'import type { X } from "../documents/home/DashboardPage.tsx";', "the app reaches an area only through documents/index.ts or documents/feature.ts"],
    ["ui/Button.tsx", 'import { uiStore } from "../core/ui/uiStore.ts";', "the kit may use only core/i18n and core/links of core"],
    ["core/api/apiClient.ts", 'import { x } from "../../ui/Button.tsx";', null],
    ["ui/Input.tsx", 'import { useT } from "../core/i18n/useT.ts";', null],
    ["assistant/AssistantLabPage.tsx", 'import { DocumentLoader } from "../documents/index.ts";', null],
    ["app/features.ts", 'import { documentsFeature } from "../documents/feature.ts";', null],
    ["documents/feature.ts", 'export { x } from "./home/DashboardPage.tsx";', null],
    ["main.tsx", 'import { createAppRouter } from "./app/routes.tsx";', null],
    ["core/x.ts", '// see import("../app/y.ts") for the other side\nimport { z } from "zod";', "core may not import app"],
  ])("%s with %j: %s", (file, source, rule) => {
    const found = findViolations(new Map([[file, source]]));
    expect(found.map((v) => v.rule)).toEqual(rule === null ? [] : [rule]);
  });
});
