import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";

// Two tiny builds: the second one is "the next deploy", with a different chunk.
function makeBuild(root: string, name: string, chunk: string): string {
  const dir = path.join(root, name);
  fs.mkdirSync(path.join(dir, "assets"), { recursive: true });
  fs.writeFileSync(path.join(dir, "index.html"), `<!doctype html><title>${name}</title>`);
  fs.writeFileSync(path.join(dir, "assets", chunk), "export default 1;");
  fs.writeFileSync(
    path.join(dir, "_headers"),
    ["/*", "  X-Frame-Options: DENY", "  X-Content-Type-Options: nosniff", "", "/dataroom/*", "  Referrer-Policy: no-referrer", ""].join("\n"),
  );
  return dir;
}

let app: StandIn;
const root = fs.mkdtempSync(path.join(os.tmpdir(), "kestro-hosting-"));
beforeAll(async () => {
  app = await startStandIn({
    dist: makeBuild(root, "old", "Page-old.js"),
    builds: { next: makeBuild(root, "next", "Page-new.js") },
  });
});
afterAll(async () => {
  await app.close();
  fs.rmSync(root, { recursive: true, force: true });
});
beforeEach(() => app.reset());

const call = (p: string, init?: RequestInit) => fetch(app.origin + p, init);
const control = (p: string, body: unknown) =>
  call(p, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });

describe("static hosting rules", () => {
  it("answers a missing asset with an uncached plain 404 and unknown paths with the HTML shell and the header rules", async () => {
    const missing = await call("/assets/Gone-123.js");
    expect(missing.status).toBe(404);
    expect(missing.headers.get("content-type")).toMatch(/^text\/plain/);
    expect(missing.headers.get("cache-control")).toBe("no-store");

    const shell = await call("/dataroom/abc");
    expect(shell.status).toBe(200);
    expect(shell.headers.get("content-type")).toMatch(/^text\/html/);
    expect(shell.headers.get("x-frame-options")).toBe("DENY");
    expect(shell.headers.get("referrer-policy")).toBe("no-referrer");
    expect(shell.headers.get("cache-control")).toBe("no-cache");
    expect(await shell.text()).toContain("<title>old</title>");
  });

  it("switches to another build on request, so chunks of the old one disappear", async () => {
    expect((await call("/assets/Page-old.js")).status).toBe(200);
    expect((await control("/__control/build", { name: "/etc" })).status).toBe(400);
    expect((await control("/__control/build", { name: "next" })).status).toBe(200);
    expect((await call("/assets/Page-old.js")).status).toBe(404);
    expect((await call("/assets/Page-new.js")).status).toBe(200);
    app.reset();
    expect((await call("/assets/Page-old.js")).status).toBe(200);
  });
});

describe("module flags and runtime configuration", () => {
  it("answers per plan and lets tests change both while a page is open", async () => {
    await control("/__control/flags", { modules: { vocabulary: "under_construction" } });
    await control("/__control/flags", { modules: { graph: false }, plan: "pro" });
    await control("/__control/flags", { runtime: { underConstruction: true } });

    const free = (await (await call("/v1/config/modules?plan=free")).json()) as { data: Record<string, unknown> };
    const pro = (await (await call("/v1/config/modules?plan=pro")).json()) as { data: Record<string, unknown> };
    expect(free.data).toEqual({ vocabulary: "under_construction" });
    expect(pro.data).toEqual({ vocabulary: "under_construction", graph: false });
    const runtime = (await (await call("/v1/config/runtime")).json()) as { data: Record<string, unknown> };
    expect(runtime.data).toMatchObject({ underConstruction: true, betaModeEnabled: true });

    expect((await control("/__control/flags", { modules: "nope" })).status).toBe(400);
    expect((await control("/__control/flags", { modules: {}, plan: "gold" })).status).toBe(400);
  });
});
