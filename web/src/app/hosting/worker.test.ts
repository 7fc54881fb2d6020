import { describe, expect, it } from "vitest";

interface AssetWorker {
  fetch(request: Request, env: { ASSETS: { fetch(request: Request): Promise<Response> } }): Promise<Response>;
}

// @ts-expect-error -- the edge worker ships as plain JavaScript next to the build
import workerModule from "../../../public/_worker.js";

const worker = workerModule as AssetWorker;

function answering(response: Response) {
  return { ASSETS: { fetch: async () => response } };
}

describe("asset edge worker", () => {
  it.each([
    ["a missing chunk", new Response("nope", { status: 404 })],
    ["the HTML shell answered for a missing chunk", new Response("<!doctype html>", { headers: { "content-type": "text/html; charset=utf-8" } })],
  ])("turns %s into an uncached plain 404", async (_name, upstream) => {
    const res = await worker.fetch(new Request("https://app.test/assets/Page-1.js"), answering(upstream));
    expect(res.status).toBe(404);
    expect(res.headers.get("cache-control")).toBe("no-store");
    expect(res.headers.get("content-type")).toBe("text/plain; charset=utf-8");
    expect(await res.text()).toBe("Not found");
  });

  it("passes a real asset through as immutable", async () => {
    const upstream = new Response("export{}", { headers: { "content-type": "text/javascript", "cache-control": "no-cache" } });
    const res = await worker.fetch(new Request("https://app.test/assets/Page-1.js"), answering(upstream));
    expect(res.status).toBe(200);
    expect(res.headers.get("cache-control")).toBe("public, max-age=31536000, immutable");
    expect(res.headers.get("content-type")).toBe("text/javascript");
    expect(await res.text()).toBe("export{}");
  });
});
