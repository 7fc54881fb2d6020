import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { caller, signedIn } from "./calls.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const call = caller(() => app);

async function writer(email: string) {
  const token = await signedIn(() => app, email);
  const seeded = (await (await call("POST", "/__control/documents/seed", { email, documents: [{ title: "Essay", content: "<p>Text</p>" }] })).json()) as {
    documents: Array<{ id: string }>;
  };
  return { token, documentId: seeded.documents[0]!.id };
}

describe("comment threads", () => {
  it("creates, replies, resolves, lists and deletes a thread of one's own document", async () => {
    const { token, documentId } = await writer("ann@example.com");
    const created = await call("POST", `/v1/documents/${documentId}/comment-threads`, { anchorFrom: 1, anchorTo: 5, body: "  Why?\nReally?  " }, token);
    expect(created.status).toBe(201);
    const thread = ((await created.json()) as { data: { id: string; status: string; comments: Array<{ body: string }> } }).data;
    expect(thread).toMatchObject({ status: "open", documentId, anchorFrom: 1, anchorTo: 5, comments: [{ body: "Why?\nReally?" }] });

    expect((await call("POST", `/v1/comment-threads/${thread.id}/comments`, { body: "Because." }, token)).status).toBe(201);
    expect((await call("PATCH", `/v1/comment-threads/${thread.id}`, { status: "resolved" }, token)).status).toBe(200);
    const list = ((await (await call("GET", `/v1/documents/${documentId}/comment-threads`, undefined, token)).json()) as { data: Array<Record<string, unknown>> }).data;
    expect(list).toHaveLength(1);
    expect(list[0]).toMatchObject({ status: "resolved", comments: [{ body: "Why?\nReally?" }, { body: "Because." }] });
    expect(list[0]).not.toHaveProperty("ownerId");

    expect((await call("DELETE", `/v1/comment-threads/${thread.id}`, undefined, token)).status).toBe(200);
    const after = (await (await call("GET", `/v1/documents/${documentId}/comment-threads`, undefined, token)).json()) as { data: unknown[] };
    expect(after.data).toEqual([]);
  });

  it("keeps another writer out", async () => {
    const ann = await writer("ann@example.com");
    const bob = await writer("bob@example.com");
    const thread = ((await (await call("POST", `/v1/documents/${ann.documentId}/comment-threads`, { anchorFrom: 1, anchorTo: 2, body: "x" }, ann.token)).json()) as { data: { id: string } }).data;
    expect((await call("GET", `/v1/documents/${ann.documentId}/comment-threads`, undefined, bob.token)).status).toBe(404);
    expect((await call("POST", `/v1/documents/${ann.documentId}/comment-threads`, { anchorFrom: 1, anchorTo: 2, body: "x" }, bob.token)).status).toBe(404);
    expect((await call("POST", `/v1/comment-threads/${thread.id}/comments`, { body: "x" }, bob.token)).status).toBe(404);
    expect((await call("PATCH", `/v1/comment-threads/${thread.id}`, { status: "resolved" }, bob.token)).status).toBe(404);
    expect((await call("DELETE", `/v1/comment-threads/${thread.id}`, undefined, bob.token)).status).toBe(404);
  });

  it.each([
    [{ anchorFrom: 1, anchorTo: 2, body: "   " }],
    [{ anchorFrom: 3, anchorTo: 2, body: "x" }],
    [{ anchorFrom: "1", anchorTo: 2, body: "x" }],
    [{ anchorFrom: 1, anchorTo: 2, body: "x".repeat(10_001) }],
  ])("refuses the thread %j", async (body) => {
    const { token, documentId } = await writer("ann@example.com");
    const res = await call("POST", `/v1/documents/${documentId}/comment-threads`, body, token);
    expect(res.status).toBe(400);
  });
});
