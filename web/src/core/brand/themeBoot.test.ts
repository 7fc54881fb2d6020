// The blocking boot script in web/public, run in a fresh document per case.
import fs from "node:fs";
import path from "node:path";
import { JSDOM } from "jsdom";
import { describe, expect, it } from "vitest";
import { brandHostMap } from "./hostMap.ts";

const script = fs.readFileSync(path.join(process.cwd(), "public/theme-boot.js"), "utf8");

interface Case {
  url: string;
  cookie?: string;
  storage?: Record<string, string>;
  prefersDark?: boolean;
  meta?: string;
}

function boot({ url, cookie, storage = {}, prefersDark = false, meta }: Case) {
  const content = meta ?? JSON.stringify(brandHostMap({}, false)).replace(/"/g, "&quot;");
  const dom = new JSDOM(`<!doctype html><html><head><meta name="kestro-brand-hosts" content="${content}"></head></html>`, {
    url,
    runScripts: "outside-only",
  });
  const w = dom.window;
  if (cookie) w.document.cookie = cookie;
  for (const [k, v] of Object.entries(storage)) w.localStorage.setItem(k, v);
  Object.defineProperty(w, "matchMedia", {
    value: (q: string) => ({ matches: prefersDark && q.includes("dark") }),
  });
  w.eval(script);
  const root = w.document.documentElement;
  return {
    theme: root.getAttribute("data-theme"),
    dark: root.classList.contains("dark"),
    brand: root.getAttribute("data-brand"),
    title: w.document.title,
    address: w.location.pathname + w.location.search,
    handoff: (w as unknown as { __kestroThemeHandoff?: string }).__kestroThemeHandoff,
  };
}

const ui = (theme: string) => JSON.stringify({ state: { theme }, version: 1 });

describe("theme boot script", () => {
  it.each<[string, Case, { theme: string; address?: string; handoff?: string }]>([
    ["a marketing link with ?theme=dark", { url: "https://app.kestro.ai/login?theme=dark&next=%2Fdocs" }, { theme: "dark", address: "/login?next=%2Fdocs", handoff: "dark" }],
    ["?theme=dark over a light cookie", { url: "https://app.kestro.ai/?theme=dark", cookie: "kestro_theme=light" }, { theme: "dark", address: "/", handoff: "dark" }],
    ["an invalid ?theme, which still leaves the address", { url: "https://app.kestro.ai/login?theme=neon", cookie: "kestro_theme=dark" }, { theme: "dark", address: "/login" }],
    ["a light cookie over a dark stored state", { url: "https://app.kestro.ai/", cookie: "kestro_theme=light", storage: { "kestro-ui": ui("dark") } }, { theme: "light" }],
    ["a dark stored state", { url: "https://app.kestro.ai/", storage: { "kestro-ui": ui("dark"), "kestro-theme": "light" } }, { theme: "dark" }],
    ["a system stored state and a dark tab-shared key", { url: "https://app.kestro.ai/", storage: { "kestro-ui": ui("system"), "kestro-theme": "dark" } }, { theme: "dark" }],
    ["a damaged stored state", { url: "https://app.kestro.ai/", storage: { "kestro-ui": "{not json", "kestro-theme": "dark" } }, { theme: "dark" }],
    ["nothing stored on a dark system", { url: "https://app.kestro.ai/", prefersDark: true }, { theme: "dark" }],
    ["a system cookie on a light system", { url: "https://app.kestro.ai/", cookie: "kestro_theme=system", storage: { "kestro-ui": ui("dark") } }, { theme: "light" }],
  ])("paints %s", (_name, input, expected) => {
    const result = boot(input);
    expect(result.theme).toBe(expected.theme);
    expect(result.dark).toBe(expected.theme === "dark");
    if (expected.address) expect(result.address).toBe(expected.address);
    expect(result.handoff).toBe(expected.handoff);
  });

  it.each([
    ["https://app.vellumo.ai/", undefined, "vellumo"],
    ["https://WWW.App.Vellumo.AI:8443/login", undefined, "vellumo"],
    ["https://staging.vellumo.ai/", undefined, "vellumo"],
    ["https://app.kestro.ai/", undefined, "kestro"],
    ["https://elsewhere.example/", undefined, "kestro"],
    ["https://app.vellumo.ai/", "{broken", "kestro"],
    ["https://app.vellumo.ai/?brand=kestro", undefined, "vellumo"],
  ])("on %s (meta %s) sets the brand %s", (url, meta, expected) => {
    const result = boot({ url, meta });
    expect(result.brand).toBe(expected);
    expect(result.title).toBe(expected === "vellumo" ? "Vellumo — Editor" : "Kestro — Editor");
  });

  it("honours ?brand= only where the host map allows development overrides", () => {
    const dev = JSON.stringify(brandHostMap({}, true)).replace(/"/g, "&quot;");
    expect(boot({ url: "http://localhost:5173/?brand=vellumo", meta: dev }).brand).toBe("vellumo");
    expect(boot({ url: "http://localhost:5173/?brand=toString", meta: dev }).brand).toBe("kestro");
  });
});
