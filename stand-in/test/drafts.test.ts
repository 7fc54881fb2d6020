import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { caller, signedIn } from "./calls.ts";

let app: StandIn;
let token = "";
const send = caller(() => app);

beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(async () => {
  app.reset();
  token = await signedIn(() => app, "writer@kestro.test", { plan: "pro" });
});

const call = async (method: string, path: string, body?: unknown) => {
  const res = await send(method, path, body, token);
  return { status: res.status, data: (await res.json()) as { data?: any } };
};

async function emptyDocument(): Promise<string> {
  return (await call("POST", "/v1/documents", { title: "Untitled document", content: "<h1></h1>" })).data.data.id as string;
}

const newest = async (id: string) => (await call("GET", `/v1/drafts?documentId=${id}`)).data.data[0];

describe("draft runs", () => {
  it("stops at the outline, takes the writer's edits, and writes each section into the document", async () => {
    const id = await emptyDocument();
    const started = await call("POST", "/v1/drafts", { documentId: id, prompt: "  River deltas and the rising sea  ", mode: "outline" });
    expect(started.status).toBe(201);
    const run = await newest(id);
    expect(run.status).toBe("outline_ready");
    const edited = [{ key: "a", title: "Why deltas matter", description: "" }, { key: "b", title: "  ", description: "" }, { key: "c", title: "What comes next", description: "" }];
    expect((await call("POST", `/v1/drafts/${run.id}/confirm`, { outline: edited })).status).toBe(200);

    let last = run;
    for (let i = 0; i < 8 && last.status !== "completed"; i++) last = await newest(id);
    expect(last.status).toBe("completed");
    expect(last.outline.map((s: { title: string }) => s.title)).toEqual(["Why deltas matter", "What comes next"]);
    const doc = (await call("GET", `/v1/documents/${id}`)).data.data;
    expect(doc.content).toMatch(/^<h1>River deltas and the rising sea<\/h1><h2>Why deltas matter<\/h2>.*<h2>What comes next<\/h2>/);
    expect(doc.title).toBe("River deltas and the rising sea");
  });

  it("refuses an empty prompt, a second run while one is active, and a confirm out of turn", async () => {
    const id = await emptyDocument();
    expect((await call("POST", "/v1/drafts", { documentId: id, prompt: "   ", mode: "full" })).status).toBe(400);
    const first = await call("POST", "/v1/drafts", { documentId: id, prompt: "Deltas", mode: "full" });
    expect((await call("POST", "/v1/drafts", { documentId: id, prompt: "Again", mode: "full" })).status).toBe(409);
    expect((await call("POST", `/v1/drafts/${first.data.data.id}/confirm`, {})).status).toBe(409);
    // Stopping before anything was written leaves the document as it was.
    await call("POST", `/v1/drafts/${first.data.data.id}/cancel`, {});
    expect((await newest(id)).status).toBe("cancelled");
    expect((await call("GET", `/v1/documents/${id}`)).data.data.content).toBe("<h1></h1>");
  });

  it("finds only the sources the writer's filters let through", async () => {
    const sourcesOf = async (sourceSettings: Record<string, unknown>) => {
      const id = await emptyDocument();
      expect((await call("POST", "/v1/drafts", { documentId: id, prompt: "Deltas", mode: "full", sourceSettings })).status).toBe(201);
      let run = await newest(id);
      for (let i = 0; i < 4 && run.sources.length === 0 && run.status === "running" && Object.keys(run.progress).length === 0; i++) run = await newest(id);
      return run.sources.map((s: { year: number }) => s.year).sort();
    };
    expect(await sourcesOf({ academic: true })).toEqual([2008, 2012, 2019, 2021]);
    expect(await sourcesOf({ academic: true, includePreprints: true, yearFrom: 2019, yearTo: 2026 })).toEqual([2019, 2021, 2024]);
    expect(await sourcesOf({ academic: true, minCitations: 50 })).toEqual([2012, 2019]);
    expect(await sourcesOf({ academic: true, peerReviewedOnly: true })).toEqual([2019, 2021]);
    expect(await sourcesOf({ academic: false })).toEqual([]);
  });

  it("refuses impossible filters and a start past the plan's drafts, spending nothing", async () => {
    const id = await emptyDocument();
    for (const bad of [{ yearFrom: 2022, yearTo: 2019 }, { yearFrom: 1800 }, { minCitations: -1 }, { peerReviewedOnly: true, includePreprints: true }]) {
      const res = await call("POST", "/v1/drafts", { documentId: id, prompt: "Deltas", mode: "full", sourceSettings: { academic: true, ...bad } });
      expect(res.status).toBe(400);
    }
    const quota = async () => (await call("GET", "/v1/quota")).data.data.features["draft.generate"];
    expect((await quota()).used).toBe(0);
    token = await signedIn(() => app, "free@kestro.test", { plan: "free" });
    const free = await emptyDocument();
    const refused = await call("POST", "/v1/drafts", { documentId: free, prompt: "Deltas", mode: "outline" });
    expect(refused.status).toBe(402);
    expect((await newest(free)) ?? null).toBeNull();
  });
});
