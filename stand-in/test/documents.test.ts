import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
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

describe("folders", () => {
  const folder = async (name: string, parentId: string | null = null, token = "user-a") =>
    api("/v1/folders", { method: "POST", body: { name, parentId }, token });

  it("nests to the plan's depth, refuses deeper and refuses a move into the folder's own subtree", async () => {
    const a = (await folder("A")).json.data.id as string;
    const b = (await folder("B", a)).json.data.id as string;
    const c = (await folder("C", b)).json.data.id as string;
    const tooDeep = await folder("D", c);
    expect([tooDeep.status, tooDeep.json.error.code, tooDeep.json.error.details]).toEqual([400, "FOLDER_DEPTH_LIMIT", { levels: 3 }]);

    const intoChild = await api(`/v1/folders/${a}`, { method: "PATCH", body: { parentId: c } });
    expect(intoChild.json.error.code).toBe("INVALID_TARGET");
    // B has a child; under X (depth 1) it would reach depth 3 on a plan that stops at 2.
    const x = (await folder("X")).json.data.id as string;
    const y = (await folder("Y", x)).json.data.id as string;
    expect((await api(`/v1/folders/${b}`, { method: "PATCH", body: { parentId: y } })).json.error.code).toBe("FOLDER_DEPTH_LIMIT");
    expect((await api(`/v1/folders/${b}`, { method: "PATCH", body: { parentId: x } })).status).toBe(200);

    const tree = (await api("/v1/folders")).json.data;
    expect(tree.map((n: { name: string }) => n.name)).toEqual(["A", "X"]);
    expect(tree[1].children.map((n: { name: string }) => n.name)).toEqual(["B", "Y"]);
    // Another writer sees none of them and cannot file into them.
    expect((await api("/v1/folders", { token: "user-b" })).json.data).toEqual([]);
    expect((await folder("Mine", a, "user-b")).status).toBe(404);
  });

  it("moves documents, counts them per folder, and deletes a folder with or without its documents", async () => {
    const a = (await folder("A")).json.data.id as string;
    const sub = (await folder("Sub", a)).json.data.id as string;
    const ids: string[] = [];
    for (const title of ["one", "two", "three"]) ids.push((await api("/v1/documents", { method: "POST", body: { title } })).json.data.id);
    expect((await api("/v1/documents/bulk-move", { method: "POST", body: { ids, folderId: sub } })).json.data.processed).toBe(3);
    expect((await api(`/v1/documents/${ids[0]}/move`, { method: "PATCH", body: { folderId: a } })).json.data.folderId).toBe(a);
    expect((await api(`/v1/documents/${ids[0]}/move`, { method: "PATCH", body: { folderId: "elsewhere" } })).status).toBe(404);
    expect((await api("/v1/folders")).json.data[0]).toMatchObject({ documentCount: 1, children: [{ documentCount: 2 }] });
    // The root lists only documents at the root; no folderId lists every folder.
    expect((await api("/v1/documents?folderId=")).json.meta.total).toBe(0);
    expect((await api("/v1/documents")).json.meta.total).toBe(3);

    await api(`/v1/folders/${a}?deleteDocuments=false`, { method: "DELETE" });
    expect((await api("/v1/folders")).json.data).toEqual([]);
    expect((await api("/v1/documents?folderId=")).json.meta.total).toBe(3);

    const b = (await folder("B")).json.data.id as string;
    await api("/v1/documents/bulk-move", { method: "POST", body: { ids: ids.slice(1), folderId: b } });
    await api(`/v1/folders/${b}?deleteDocuments=true`, { method: "DELETE" });
    expect((await api("/v1/documents")).json.data.map((d: { title: string }) => d.title)).toEqual(["one"]);
    expect((await api("/v1/documents?deletedOnly=true")).json.meta.total).toBe(2);
  });
});

describe("the trash", () => {
  it("restores to the root when the folder is gone, deletes for good only from the trash, and empties", async () => {
    const f = (await api("/v1/folders", { method: "POST", body: { name: "F" } })).json.data.id as string;
    const ids: string[] = [];
    for (const title of ["a", "b", "c"]) ids.push((await api("/v1/documents", { method: "POST", body: { title, folderId: f } })).json.data.id);
    await api("/v1/documents/bulk-delete", { method: "POST", body: { ids } });
    await api(`/v1/folders/${f}`, { method: "DELETE" });
    const trash = await api("/v1/documents?deletedOnly=true");
    expect(trash.json.meta).toMatchObject({ total: 3, trashRetentionDays: 30 });
    expect(Date.parse(trash.json.meta.trashRetentionCutoff)).toBeLessThan(Date.now());

    expect((await api("/v1/documents/bulk-restore", { method: "POST", body: { ids: [ids[0]] } })).json.data.processed).toBe(1);
    expect((await api(`/v1/documents/${ids[0]}`)).json.data.folderId).toBeNull();
    // A document outside the trash is not deleted for good.
    expect((await api("/v1/documents/bulk-permanent", { method: "DELETE", body: { ids: [ids[0], ids[1]] } })).json.data.processed).toBe(1);
    expect((await api(`/v1/documents/${ids[0]}`)).status).toBe(200);
    expect((await api("/v1/documents/trash/empty", { method: "DELETE" })).json.data.deleted).toBe(1);
    expect((await api("/v1/documents/trash/empty", { method: "DELETE" })).json.data.deleted).toBe(0);
  });

  it("filters by creation date and shared documents", async () => {
    await api("/__control/documents/seed", {
      method: "POST",
      token: null,
      body: {
        email: DEMO_USER.email,
        documents: [
          { title: "old", createdAt: "2026-01-01T10:00:00.000Z" },
          { title: "new", createdAt: "2026-03-05T10:00:00.000Z", isShared: true },
        ],
      },
    });
    const titles = async (q: string) => (await api(`/v1/documents?${q}`)).json.data.map((d: { title: string }) => d.title);
    expect(await titles("dateFrom=2026-03-01T00:00:00.000Z")).toEqual(["new"]);
    expect(await titles("dateTo=2026-02-01T00:00:00.000Z")).toEqual(["old"]);
    expect(await titles("sharedOnly=true")).toEqual(["new"]);
  });
});

describe("Word import", () => {
  const upload = async (name: string, bytes: Uint8Array, type = "application/vnd.openxmlformats-officedocument.wordprocessingml.document") => {
    const form = new FormData();
    form.append("file", new Blob([new Uint8Array(bytes)], { type }), name);
    const res = await fetch(`${app.origin}/v1/documents/import`, { method: "POST", headers: { authorization: `Bearer ${tokens["user-a"]}` }, body: form });
    return { status: res.status, json: (await res.json()) as any };
  };

  it("keeps the structure of a real .docx and no live javascript: link", async () => {
    const bytes = new Uint8Array(readFileSync(new URL("./fixtures/structure.docx", import.meta.url)));
    const res = await upload("Field notes.docx", bytes);
    expect(res.status).toBe(201);
    const html = res.json.data.content as string;
    expect(res.json.data.title).toBe("Field notes on second-language writing");
    expect(html).toContain("<h1>Field notes on second-language writing</h1>");
    expect(html).toContain("<strong>bold words</strong>");
    expect(html).toContain("<ul><li>First finding</li><li>Second finding</li></ul>");
    expect(html).toMatch(/<a href="https:\/\/example.org\/paper"[^>]*>cited paper<\/a>/);
    expect(html).toContain("Do not click this trap.");
    expect(html).not.toMatch(/javascript:/i);
  });

  it.each([
    ["a text file named .docx", "notes.docx", new TextEncoder().encode("just text"), 415],
    ["a real .docx renamed .pdf", "paper.pdf", null, 415],
  ])("refuses %s", async (_name, fileName, bytes, status) => {
    const body = bytes ?? new Uint8Array(readFileSync(new URL("./fixtures/structure.docx", import.meta.url)));
    expect((await upload(fileName, body)).status).toBe(status);
    expect((await api("/v1/documents")).json.meta.total).toBe(0);
  });

  it("refuses a file over 25 MiB", async () => {
    expect((await upload("big.docx", new Uint8Array(25 * 1024 * 1024 + 1))).status).toBe(413);
  });

  it("gives an account made by signing up one welcome document, and seeded test accounts none", async () => {
    const made = await api("/__control/identity/users", { method: "POST", token: null, body: { email: "new@kestro.test", password: "password-n-2026", welcomeDocument: true } });
    expect(made.status).toBe(200);
    const token = await signIn("new@kestro.test", "password-n-2026");
    const me = await fetch(`${app.origin}/v1/auth/me`, { headers: { authorization: `Bearer ${token}` } }).then((r) => r.json() as Promise<any>);
    const list = await fetch(`${app.origin}/v1/documents`, { headers: { authorization: `Bearer ${token}` } }).then((r) => r.json() as Promise<any>);
    expect(list.data.map((d: { id: string }) => d.id)).toEqual([me.data.welcomeDocumentId]);
    expect((await api("/v1/documents", { token: "user-b" })).json.data).toEqual([]);
  });
});

describe("projects, tags and the inbox", () => {
  it("files documents from the inbox into projects and answers memberships one by one and in batches", async () => {
    const a = (await api("/v1/documents", { method: "POST", body: { title: "Climate essay" } })).json.data.id as string;
    const b = (await api("/v1/documents", { method: "POST", body: { title: "Lab notes" } })).json.data.id as string;
    expect((await api("/v1/projects/inbox")).json.data.map((i: { title: string }) => i.title).sort()).toEqual(["Climate essay", "Lab notes"]);
    const project = (await api("/v1/projects", { method: "POST", body: { name: "  Climate thesis  " } })).json.data;
    expect(project.name).toBe("Climate thesis");
    // The suggestion for the essay is the project sharing "climate"; the notes get a proposal.
    expect((await api("/v1/projects/suggest", { method: "POST", body: { artifactType: "document", artifactId: a } })).json.data).toMatchObject({ kind: "match", match: { projectId: project.id } });
    expect((await api("/v1/projects/suggest", { method: "POST", body: { artifactType: "document", artifactId: b } })).json.data.kind).toBe("proposeNew");

    await api(`/v1/projects/${project.id}/members`, { method: "POST", body: { artifactType: "document", artifactId: a } });
    expect((await api("/v1/projects/inbox")).json.data.map((i: { title: string }) => i.title)).toEqual(["Lab notes"]);
    const batch = (await api("/v1/projects/for-artifacts", { method: "POST", body: { items: [{ artifactType: "document", artifactId: a }, { artifactType: "document", artifactId: b }] } })).json.data;
    expect(batch).toEqual([
      { artifactId: a, projects: [{ projectId: project.id, projectName: "Climate thesis", membershipId: expect.any(String) }] },
      { artifactId: b, projects: [] },
    ]);
    const hub = (await api(`/v1/projects/${project.id}`)).json.data;
    expect(hub).toMatchObject({ memberCount: 1, counts: { document: 1 }, members: [{ artifactId: a, title: "Climate essay" }] });
    expect((await api(`/v1/projects/${project.id}`, { token: "user-b" })).status).toBe(404);
  });

  it("has five system tags, creates by normalised name, and refuses to delete a system tag", async () => {
    const tags = (await api("/v1/tags")).json.data as Array<{ id: string; normalizedName: string; isSystem: boolean }>;
    expect(tags.filter((t) => t.isSystem).map((t) => t.normalizedName)).toEqual(["draft", "to-review", "source", "submitted", "important"]);
    const doc = (await api("/v1/documents", { method: "POST", body: { title: "Method section" } })).json.data.id as string;
    const first = (await api("/v1/tags/assign", { method: "POST", body: { artifactType: "document", artifactId: doc, name: " Peer  Review " } })).json.data;
    const again = (await api("/v1/tags/assign", { method: "POST", body: { artifactType: "document", artifactId: doc, name: "peer_review" } })).json.data;
    expect([first.tag.normalizedName, again.assignmentId]).toEqual(["peer-review", first.assignmentId]);
    expect((await api("/v1/tags")).json.data.find((t: { normalizedName: string }) => t.normalizedName === "peer-review").usageCount).toBe(1);
    const draft = tags.find((t) => t.normalizedName === "draft")!;
    expect((await api(`/v1/tags/${draft.id}`, { method: "DELETE" })).json.error.code).toBe("SYSTEM_TAG");
    expect((await api(`/v1/tags/${first.tag.id}/artifacts`)).json.data).toEqual([{ assignmentId: first.assignmentId, artifactType: "document", artifactId: doc, title: "Method section" }]);
    await api(`/v1/tags/assign/${first.assignmentId}`, { method: "DELETE" });
    expect((await api(`/v1/tags/for?artifactType=document&artifactId=${doc}`)).json.data).toEqual([]);
  });
});
