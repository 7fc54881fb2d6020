import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const call = (path: string, init?: RequestInit) => fetch(app.origin + path, init);
const control = (path: string, body: unknown) =>
  call(path, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });

describe("stand-in controls", () => {
  it("answers with the success envelope and logs the call", async () => {
    const res = await call("/v1/health");
    expect(await res.json()).toEqual({ data: { status: "ok" } });
    const log = (await (await call("/__control/log")).json()) as { entries: Array<{ path: string; status: number }> };
    expect(log.entries.map((e) => [e.path, e.status])).toEqual([["/v1/health", 200]]);
  });

  it("fails the next N calls of a route with a status, then recovers", async () => {
    await control("/__control/fail", { path: "/v1/health", kind: "status", status: 503, count: 2, headers: { "Retry-After": "3" } });
    const first = await call("/v1/health");
    expect(first.status).toBe(503);
    expect(first.headers.get("retry-after")).toBe("3");
    expect((await call("/v1/health")).status).toBe(503);
    expect((await call("/v1/health")).status).toBe(200);
  });

  it("drops the connection or loses the answer", async () => {
    await control("/__control/fail", { path: "/v1/health", kind: "drop" });
    await expect(call("/v1/health")).rejects.toThrow();
    await control("/__control/fail", { path: "/v1/health", kind: "lost" });
    await expect(call("/v1/health")).rejects.toThrow();
    expect((await call("/v1/health")).status).toBe(200);
  });

  it("lists the faults still waiting and calls them off without a reset", async () => {
    await control("/__control/fail", { path: "/v1/documents/:id", method: "PATCH", kind: "drop", count: 2 });
    await control("/__control/fail", { path: "/v1/health", kind: "status", status: 500 });
    expect((await call("/v1/health")).status).toBe(500);
    const listed = (await (await call("/__control/fail")).json()) as { pending: Array<{ path: string; count: number }> };
    expect(listed.pending.map((f) => [f.path, f.count])).toEqual([["/v1/documents/:id", 2]]);
    const off = await call("/__control/fail", { method: "DELETE" });
    expect(await off.json()).toEqual({ cleared: 1 });
    expect(((await (await call("/__control/fail")).json()) as { pending: unknown[] }).pending).toEqual([]);
    // The request log survives: only the faults were called off.
    const log = (await (await call("/__control/log")).json()) as { entries: Array<{ fault: string | null }> };
    expect(log.entries.map((e) => e.fault)).toEqual(["status"]);
  });

  it("echoes the shell origin in CORS answers and refuses foreign origins", async () => {
    const shell = await call("/v1/health", { headers: { origin: "kestro-app://app" } });
    expect(shell.headers.get("access-control-allow-origin")).toBe("kestro-app://app");
    const foreign = await call("/v1/health", { headers: { origin: "https://evil.example" } });
    expect(foreign.headers.get("access-control-allow-origin")).toBeNull();
    const preflight = await call("/v1/health", {
      method: "OPTIONS",
      headers: { origin: "kestro-app://app", "access-control-request-headers": "authorization,content-type" },
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get("access-control-allow-headers")).toBe("authorization,content-type");
  });
});
