import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { ANON_KEY, DEMO_USER } from "../src/areas/identity.ts";

let app: StandIn;
const tokens: Record<string, string> = {};

async function signIn(email: string, password: string): Promise<string> {
  const res = await fetch(`${app.origin}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { "content-type": "application/json", apikey: ANON_KEY },
    body: JSON.stringify({ email, password }),
  });
  return ((await res.json()) as { access_token: string }).access_token;
}

beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(async () => {
  app.reset();
  await fetch(`${app.origin}/__control/identity/users`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ email: "b@kestro.test", password: "password-b-2026" }),
  });
  tokens["user-a"] = await signIn(DEMO_USER.email, DEMO_USER.password);
  tokens["user-b"] = await signIn("b@kestro.test", "password-b-2026");
});

const api = async (path: string, init: { method?: string; body?: unknown; token?: string | null; headers?: Record<string, string> } = {}) => {
  const headers: Record<string, string> = { "content-type": "application/json", ...init.headers };
  if (init.token !== null) headers.authorization = `Bearer ${tokens[init.token ?? "user-a"]}`;
  const res = await fetch(app.origin + path, {
    method: init.method ?? "GET",
    headers,
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
  });
  return { status: res.status, json: (await res.json()) as any };
};

describe("documents", () => {
  it("raises the revision on every stored change and refuses a stale expected revision in both body shapes", async () => {
    const created = await api("/v1/documents", { method: "POST", body: { title: "A", content: "<p>a</p>" } });
    expect(created.status).toBe(201);
    const id = created.json.data.id as string;
    expect(created.json.data).toMatchObject({ revision: 1, title: "A", content: "<p>a</p>", wordCount: 1 });

    const saved = await api(`/v1/documents/${id}`, { method: "PATCH", body: { content: "<p>b c</p>", source: "autosave", expectedRevision: 1 } });
    expect(saved.json.data).toMatchObject({ revision: 2, content: "<p>b c</p>", wordCount: 2 });

    const stale = await api(`/v1/documents/${id}`, { method: "PATCH", body: { content: "<p>x</p>", expectedRevision: 1 } });
    expect([stale.status, stale.json.error.code]).toEqual([409, "REVISION_CONFLICT"]);

    await api("/__control/documents/conflict-shape", { method: "POST", body: { shape: "bare" }, token: null });
    const bare = await api(`/v1/documents/${id}`, { method: "PATCH", body: { content: "<p>x</p>", expectedRevision: 1 } });
    expect([bare.status, bare.json]).toEqual([409, { error: "REVISION_CONFLICT" }]);

    const unchanged = await api(`/v1/documents/${id}`, { method: "PATCH", body: { content: "<p>b c</p>", expectedRevision: 2 } });
    expect(unchanged.json.data.revision).toBe(2);
  });

  it("creates once per idempotency key, however often the create is sent", async () => {
    const headers = { "idempotency-key": "0123456789abcdef0123456789abcdef" };
    const first = await api("/v1/documents", { method: "POST", body: { title: "A" }, headers });
    const again = await api("/v1/documents", { method: "POST", body: { title: "A" }, headers });
    expect(again.json.data.id).toBe(first.json.data.id);
    const list = await api("/v1/documents");
    expect(list.json.meta.total).toBe(1);
  });

  it("keeps documents to their owner and asks for sign-in", async () => {
    const id = (await api("/v1/documents", { method: "POST", body: {} })).json.data.id as string;
    expect((await api(`/v1/documents/${id}`, { token: "user-b" })).status).toBe(404);
    expect((await api(`/v1/documents/${id}`, { token: null })).status).toBe(401);
  });

  it("moves the caller's own documents to the trash in bulk and counts only those", async () => {
    const mine = (await api("/v1/documents", { method: "POST", body: { title: "Mine" } })).json.data.id as string;
    const kept = (await api("/v1/documents", { method: "POST", body: { title: "Kept" } })).json.data.id as string;
    const theirs = (await api("/v1/documents", { method: "POST", body: { title: "Theirs" }, token: "user-b" })).json.data.id as string;
    const deleted = await api("/v1/documents/bulk-delete", { method: "POST", body: { ids: [mine, mine, theirs, "missing"] } });
    expect([deleted.status, deleted.json.data]).toEqual([200, { processed: 1 }]);
    expect((await api("/v1/documents")).json.data.map((d: { title: string }) => d.title)).toEqual(["Kept"]);
    expect((await api("/v1/documents?deletedOnly=true")).json.data.map((d: { id: string }) => d.id)).toEqual([mine]);
    expect((await api(`/v1/documents/${theirs}`, { token: "user-b" })).status).toBe(200);
    expect((await api("/v1/documents/bulk-delete", { method: "POST", body: { ids: [mine] } })).json.data).toEqual({ processed: 0 });

    for (const bad of [{}, { ids: [] }, { ids: [1] }, { ids: kept }]) {
      const refused = await api("/v1/documents/bulk-delete", { method: "POST", body: bad });
      expect([refused.status, refused.json.error.code]).toEqual([400, "VALIDATION_ERROR"]);
    }
    expect((await api("/v1/documents/bulk-delete", { method: "POST", body: { ids: [kept] }, token: null })).status).toBe(401);
  });

  it("pages the list with a cursor", async () => {
    await api("/__control/documents/seed", { method: "POST", token: null, body: { email: DEMO_USER.email, documents: [{ title: "1" }, { title: "2" }, { title: "3" }] } });
    const first = await api("/v1/documents?limit=2");
    expect([first.json.data.length, first.json.meta.hasMore, first.json.meta.total]).toEqual([2, true, 3]);
    const second = await api(`/v1/documents?limit=2&cursor=${first.json.meta.cursor}`);
    expect([second.json.data.length, second.json.meta.hasMore]).toEqual([1, false]);
  });

  it("keeps versions, conflict copies and restores with a version of the text before", async () => {
    const id = (await api("/v1/documents", { method: "POST", body: { content: "<p>one</p>" } })).json.data.id as string;
    const v1 = (await api(`/v1/documents/${id}/versions`, { method: "POST", body: { label: null } })).json.data;
    expect(v1).toMatchObject({ trigger: "manual", label: null, isPinned: false });
    await api(`/v1/documents/${id}`, { method: "PATCH", body: { content: "<p>two</p>" } });
    await api(`/v1/documents/${id}/versions/conflict-copy`, { method: "POST", body: { content: "<p>mine</p>" } });
    await api(`/v1/documents/${id}/versions/${v1.id}`, { method: "PATCH", body: { label: "First", isPinned: true } });

    const refused = await api(`/v1/documents/${id}/versions/${v1.id}/restore`, { method: "POST", body: { expectedRevision: 1 } });
    expect(refused.status).toBe(409);
    const restored = await api(`/v1/documents/${id}/versions/${v1.id}/restore`, { method: "POST", body: { expectedRevision: 2 } });
    expect(restored.json.data).toMatchObject({ content: "<p>one</p>", revision: 3 });

    const versions = (await api(`/v1/documents/${id}/versions`)).json.data as Array<{ trigger: string; label: string | null; isPinned: boolean }>;
    expect(versions.map((v) => v.trigger)).toEqual(["pre_restore", "conflict_copy", "manual"]);
    expect(versions[2]).toMatchObject({ label: "First", isPinned: true });
    const before = (await api(`/v1/documents/${id}/versions`)).json.data[0].id as string;
    expect((await api(`/v1/documents/${id}/versions/${before}`)).json.data.content).toBe("<p>two</p>");
  });

  it("stores a save whose answer arrives cut off halfway", async () => {
    const id = (await api("/v1/documents", { method: "POST", body: { content: "<p>a</p>" } })).json.data.id as string;
    await api("/__control/fail", { method: "POST", token: null, body: { path: "/v1/documents/:id", method: "PATCH", kind: "garble" } });
    const res = await fetch(`${app.origin}/v1/documents/${id}`, {
      method: "PATCH",
      headers: { authorization: `Bearer ${tokens["user-a"]}`, "content-type": "application/json" },
      body: JSON.stringify({ content: "<p>b</p>", expectedRevision: 1 }),
    });
    expect(res.status).toBe(200);
    await expect(res.json()).rejects.toThrow();
    expect((await api(`/v1/documents/${id}`)).json.data).toMatchObject({ content: "<p>b</p>", revision: 2 });
  });

  it("stores a save whose answer is lost", async () => {
    const id = (await api("/v1/documents", { method: "POST", body: { content: "<p>a</p>" } })).json.data.id as string;
    await api("/__control/fail", { method: "POST", token: null, body: { path: "/v1/documents/:id", method: "PATCH", kind: "lost" } });
    await expect(api(`/v1/documents/${id}`, { method: "PATCH", body: { content: "<p>b</p>", expectedRevision: 1 } })).rejects.toThrow();
    expect((await api(`/v1/documents/${id}`)).json.data).toMatchObject({ content: "<p>b</p>", revision: 2 });
  });
});
