import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import crypto from "node:crypto";
import { startStandIn, type StandIn } from "../src/server.ts";
import { ANON_KEY, DEMO_USER } from "../src/areas/identity.ts";
import { canonicalJson } from "../../web/src/integrity/certificates/canonicalJson.ts";

let app: StandIn;
let token = "";

beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(async () => {
  app.reset();
  const res = await fetch(`${app.origin}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { "content-type": "application/json", apikey: ANON_KEY },
    body: JSON.stringify({ email: DEMO_USER.email, password: DEMO_USER.password }),
  });
  token = ((await res.json()) as { access_token: string }).access_token;
});

const api = async (path: string, init: { method?: string; body?: unknown; auth?: boolean } = {}) => {
  const res = await fetch(app.origin + path, {
    method: init.method ?? "GET",
    headers: { "content-type": "application/json", ...(init.auth === false ? {} : { authorization: `Bearer ${token}` }) },
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
  });
  return { status: res.status, json: (await res.json()) as any };
};

function event(documentId: string, id: string, over: Record<string, unknown> = {}) {
  return { id, documentId, clientTs: new Date().toISOString(), surface: "web", surfaceVersion: "t", type: "insert", source: "keyboard", posFrom: 1, posTo: 1, content: "abc", metadata: { sessionId: "s", keystrokeCount: 3 }, ...over };
}

async function recordingDocument(): Promise<string> {
  const created = await api("/v1/documents", { method: "POST", body: { title: "Essay", content: "<p>Hello</p>" } });
  const id = created.json.data.id as string;
  await api(`/v1/authorship/documents/${id}/recording`, { method: "POST" });
  return id;
}

describe("recording", () => {
  it("keeps an event once however often its batch arrives, and counts only what was typed as keystrokes", async () => {
    const id = await recordingDocument();
    const batch = [event(id, "e1"), event(id, "e2", { type: "paste", source: "paste", content: "pasted!", metadata: { sessionId: "s", pasteSource: "external" } })];
    await api("/v1/authorship/events/batch", { method: "POST", body: { events: batch } });
    await api("/v1/authorship/events/batch", { method: "POST", body: { events: batch } });
    const metrics = (await api(`/v1/authorship/documents/${id}/metrics`)).json.data;
    expect(metrics).toMatchObject({ totalEvents: 2, totalKeystrokes: 3, totalPastedChars: 7, externalPasteCount: 1, preexistingChars: 5, protectionEnabled: true });
  });

  it("answers batches with the scripted statuses in order", async () => {
    const id = await recordingDocument();
    await api("/__control/authorship/batch-statuses", { method: "POST", body: { statuses: [503, 400] }, auth: false });
    const statuses = [];
    for (let i = 0; i < 3; i++) statuses.push((await api("/v1/authorship/events/batch", { method: "POST", body: { events: [event(id, `e${i}`)] } })).status);
    expect(statuses).toEqual([503, 400, 200]);
  });
});

describe("certificates", () => {
  it("signs the canonical payload with the published key; a tampered payload no longer verifies", async () => {
    const id = await recordingDocument();
    await api("/v1/authorship/events/batch", { method: "POST", body: { events: [event(id, "e1")] } });
    const issued = await api(`/v1/authorship/documents/${id}/certificates`, { method: "POST", body: { includeChecklist: true } });
    expect(issued.status).toBe(201);
    const certId = issued.json.data.payload.certificateId as string;

    const publicRecord = (await api(`/v1/certificates/${certId}`, { auth: false })).json.data;
    const bundleUrl = publicRecord.payload.publicKeyUrl as string;
    const bundle = (await (await fetch(bundleUrl)).json()) as { keyId: string; pem: string };
    expect(bundle.keyId).toBe(publicRecord.signingKeyId);
    const key = crypto.createPublicKey(bundle.pem);
    const check = (payload: unknown) => crypto.verify(null, Buffer.from(canonicalJson(payload)), key, Buffer.from(publicRecord.signature, "base64url"));
    expect(check(publicRecord.payload)).toBe(true);

    await api("/__control/authorship/tamper", { method: "POST", body: { certificateId: certId, path: "verdict.score", value: 37 }, auth: false });
    expect(check((await api(`/v1/certificates/${certId}`, { auth: false })).json.data.payload)).toBe(false);
  });

  it("lists a sample and the issued certificate, and revokes with a categorical label for verifiers", async () => {
    const id = await recordingDocument();
    await api("/v1/authorship/events/batch", { method: "POST", body: { events: [event(id, "e1")] } });
    const certId = (await api(`/v1/authorship/documents/${id}/certificates`, { method: "POST", body: {} })).json.data.payload.certificateId;
    const list = (await api("/v1/authorship/certificates?limit=50")).json.data.items as Array<{ isSample: boolean }>;
    expect(list.map((c) => c.isSample).sort()).toEqual([false, true]);
    expect((await api(`/v1/authorship/certificates?documentId=${id}`)).json.data.items).toHaveLength(1);

    expect((await api(`/v1/authorship/certificates/${certId}/revoke`, { method: "POST", body: { reason: "no" } })).status).toBe(400);
    await api(`/v1/authorship/certificates/${certId}/revoke`, { method: "POST", body: { reason: "Submitted the wrong draft" } });
    const record = (await api(`/v1/certificates/${certId}`, { auth: false })).json.data;
    expect(record.revokedAt).toEqual(expect.any(String));
    expect(record.revokedReason).not.toContain("wrong draft");
  });

  it("rotates the key into the bundle's previous keys with the end of its validity", async () => {
    const marketing = ((await api("/__control/authorship/marketing", { auth: false })).json as { origin: string }).origin;
    const before = await (await fetch(`${marketing}/.well-known/kestro-pubkey.json`)).json();
    await api("/__control/authorship/rotate-key", { method: "POST", body: {}, auth: false });
    const after = await (await fetch(`${marketing}/.well-known/kestro-pubkey.json`)).json();
    expect(after.keyId).not.toBe(before.keyId);
    expect(after.previousKeys[0]).toMatchObject({ keyId: before.keyId, pem: before.pem, validUntil: expect.any(String) });
  });
});
