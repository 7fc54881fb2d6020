// Routing, redirects, hosting rules and recovery from a deploy, against the built app.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { control, distDir, startE2E, type E2E } from "./harness.ts";

/**
 * A copy of the build whose code files carry other names, as an earlier deploy's would:
 * a tab opened on it asks for chunks that the current build does not have.
 */
function previousBuild(): string {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kestro-previous-build-"));
  fs.cpSync(distDir, dir, { recursive: true });
  const assets = path.join(dir, "assets");
  const renamed = new Map(
    fs.readdirSync(assets).filter((f) => /\.(js|css)$/.test(f)).map((f) => [f, f.replace(/\.(js|css)$/, "-previous.$1")]),
  );
  const rewrite = (full: string) => {
    let text = fs.readFileSync(full, "utf8");
    for (const [from, to] of renamed) text = text.replaceAll(from, to);
    fs.writeFileSync(full, text);
  };
  rewrite(path.join(dir, "index.html"));
  for (const [from, to] of renamed) {
    rewrite(path.join(assets, from));
    fs.renameSync(path.join(assets, from), path.join(assets, to));
  }
  return dir;
}

let e2e: E2E;
let previous: string;
beforeAll(async () => {
  previous = previousBuild();
  e2e = await startE2E({ dist: previous, builds: { current: distDir } });
});
afterAll(async () => {
  await e2e.close();
  fs.rmSync(previous, { recursive: true, force: true });
});

describe("routes", () => {
  it("shows 'Page not found' for an unknown path, with a way home", async () => {
    await control(e2e, "/__control/build", { name: "current" });
    const page = await e2e.newPage();
    await page.goto(e2e.baseUrl + "/no/such/page");
    await expect(page.getByRole("heading", { level: 1 }).textContent()).resolves.toBe("Page not found");
    await expect(page.title()).resolves.toBe("Page not found · Kestro");
    await expect(page.getByRole("link", { name: "Home" }).getAttribute("href")).resolves.toBe("/");
  });

  it("sends the sign-in alias to /login with the query and the fragment minus its `d`", async () => {
    await control(e2e, "/__control/build", { name: "current" });
    const page = await e2e.newPage();
    await page.goto(e2e.baseUrl + "/sign-in?x=1#a=1&d=2");
    await page.waitForURL((url) => url.pathname === "/login");
    const url = new URL(page.url());
    expect(url.search + url.hash).toBe("?x=1#a=1");
  });
});

describe("hosting rules", () => {
  it("answers a missing chunk with a plain uncached 404 and app paths with the HTML shell and security headers", async () => {
    await control(e2e, "/__control/build", { name: "current" });
    const missing = await fetch(e2e.baseUrl + "/assets/NoSuchChunk-abc123.js");
    expect(missing.status).toBe(404);
    expect(missing.headers.get("cache-control")).toBe("no-store");
    expect(missing.headers.get("content-type")).toMatch(/^text\/plain/);

    const shell = await fetch(e2e.baseUrl + "/documents/abc");
    expect(shell.status).toBe(200);
    expect(shell.headers.get("x-frame-options")).toBe("DENY");
    expect(shell.headers.get("cross-origin-opener-policy")).toBe("same-origin-allow-popups");
    expect(shell.headers.get("strict-transport-security")).toMatch(/max-age=31536000/);
    const html = await shell.text();
    expect(html).toContain('<div id="root"></div>');
    const csp = html.match(/http-equiv="Content-Security-Policy" content="([^"]+)"/)?.[1] ?? "";
    expect(csp).toContain("default-src 'self'");
    // The stand-in adds its fake payment provider (same port, host "localhost"); the
    // built policy itself names no development origin.
    const provider = `http://localhost:${new URL(e2e.baseUrl).port}`;
    expect(csp.replaceAll(` ${provider}`, "")).not.toMatch(/localhost|:5173|ws:/);
  });
});

describe("stale build recovery", () => {
  it("reloads once when a lazy page's chunk is gone after a deploy, and the page then works", async () => {
    await control(e2e, "/__control/build", { name: "default" });
    const page = await e2e.newPage();
    await page.goto(e2e.baseUrl + "/no-such-page");
    await page.getByRole("heading", { name: "Page not found" }).waitFor();

    await control(e2e, "/__control/build", { name: "current" });
    await fetch(e2e.baseUrl + "/__control/log", { method: "DELETE" });
    // A client-side navigation to a lazily loaded page, as a click on an in-app link would do.
    await page.evaluate(() => {
      history.pushState(null, "", "/login");
      dispatchEvent(new PopStateEvent("popstate"));
    });
    await page.waitForFunction(() => sessionStorage.getItem("kestro:chunk-recovery-at") !== null && document.readyState === "complete");
    await page.getByRole("heading", { level: 1 }).waitFor();
    await expect(page.getByText("This page could not load").count()).resolves.toBe(0);
    expect(new URL(page.url()).pathname).toBe("/login");

    const log = (await (await fetch(e2e.baseUrl + "/__control/log")).json()) as { entries: Array<{ path: string; status: number }> };
    const shellLoads = log.entries.filter((entry) => entry.path === "/login");
    expect(shellLoads).toHaveLength(1); // exactly one reload
    expect(log.entries.some((entry) => entry.path.endsWith("-previous.js") && entry.status === 404)).toBe(true);
  });
});
