import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { deflateSync } from "node:zlib";
import { startStandIn, type StandIn } from "../src/server.ts";
import { ANON_KEY, DEMO_USER } from "../src/areas/identity.ts";
import { imageSize } from "../src/areas/documentContent.ts";

let app: StandIn;
let token = "";
let other = "";

async function signIn(email: string, password: string): Promise<string> {
  const res = await fetch(`${app.origin}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { "content-type": "application/json", apikey: ANON_KEY },
    body: JSON.stringify({ email, password }),
  });
  return ((await res.json()) as { access_token: string }).access_token;
}

/** A real PNG of the given size (one grey row repeated), so browsers can show it too. */
function png(width: number, height: number): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    let c = 0xffffffff;
    for (const byte of body) {
      c ^= byte;
      for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE((c ^ 0xffffffff) >>> 0);
    return Buffer.concat([len, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 0;
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width, 0x88)]);
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", ihdr), chunk("IDAT", deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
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
  token = await signIn(DEMO_USER.email, DEMO_USER.password);
  other = await signIn("b@kestro.test", "password-b-2026");
});

async function newDocument(): Promise<string> {
  const res = await fetch(`${app.origin}/v1/documents`, {
    method: "POST",
    headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
    body: JSON.stringify({ title: "Pictures", content: "<p>x</p>" }),
  });
  return ((await res.json()) as { data: { id: string } }).data.id;
}

function upload(documentId: string, bytes: Buffer, type: string, bearer = token) {
  const form = new FormData();
  form.append("file", new Blob([new Uint8Array(bytes)], { type }), "picture");
  form.append("source", "paste");
  return fetch(`${app.origin}/v1/documents/${documentId}/images`, { method: "POST", headers: { authorization: `Bearer ${bearer}` }, body: form });
}

describe("document images", () => {
  it("keeps the bytes, answers the size read from the file, lists the image and serves it back", async () => {
    const id = await newDocument();
    const bytes = png(400, 200);
    const res = await upload(id, bytes, "image/png");
    expect(res.status).toBe(201);
    const answer = ((await res.json()) as { data: { id: string; url: string; width: number; height: number } }).data;
    expect(answer).toMatchObject({ width: 400, height: 200 });

    const list = await fetch(`${app.origin}/v1/documents/${id}/images`, { headers: { authorization: `Bearer ${token}` } });
    expect(((await list.json()) as { data: Array<{ id: string; url: string }> }).data).toEqual([expect.objectContaining({ id: answer.id, url: answer.url })]);

    const served = await fetch(answer.url);
    expect(served.headers.get("content-type")).toBe("image/png");
    expect(Buffer.from(await served.arrayBuffer()).equals(bytes)).toBe(true);
  });

  it("refuses other people's documents, files that are not images, and empty files", async () => {
    const id = await newDocument();
    expect((await upload(id, png(2, 2), "image/png", other)).status).toBe(404);
    expect((await upload(id, Buffer.from("II*\u0000"), "image/tiff")).status).toBe(415);
    expect((await upload(id, Buffer.alloc(0), "image/png")).status).toBe(413);
  });

  it.each([
    ["PNG", png(3, 7), "image/png", { width: 3, height: 7 }],
    ["GIF", Buffer.from("GIF89a\u0005\u0000\u0009\u0000", "latin1"), "image/gif", { width: 5, height: 9 }],
    ["SVG", Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40"></svg>'), "image/svg+xml", { width: 120, height: 40 }],
    ["truncated PNG", Buffer.from([0x89, 0x50]), "image/png", null],
  ])("reads the size of a %s", (_name, bytes, type, size) => {
    expect(imageSize(bytes, type)).toEqual(size);
  });
});

describe("templates and paste reports", () => {
  it("lists three templates and records a paste report with its words", async () => {
    const auth = { authorization: `Bearer ${token}`, "content-type": "application/json" };
    const templates = (await (await fetch(`${app.origin}/v1/templates`, { headers: auth })).json()) as { data: unknown[] };
    expect(templates.data).toHaveLength(3);
    const bad = await fetch(`${app.origin}/v1/analytics/paste`, { method: "POST", headers: auth, body: JSON.stringify({ documentId: "d", words: "many" }) });
    expect(bad.status).toBe(400);
    const good = await fetch(`${app.origin}/v1/analytics/paste`, { method: "POST", headers: auth, body: JSON.stringify({ documentId: "d", words: 12 }) });
    expect(good.status).toBe(201);
    const reports = (await (await fetch(`${app.origin}/__control/paste-reports`)).json()) as { data: unknown[] };
    expect(reports.data).toEqual([expect.objectContaining({ documentId: "d", words: 12 })]);
  });
});
