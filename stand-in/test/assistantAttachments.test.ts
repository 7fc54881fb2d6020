import { readFileSync } from "node:fs";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { caller } from "./support.ts";

let app: StandIn;
let token = "";
const docx = new Uint8Array(readFileSync(new URL("./fixtures/structure.docx", import.meta.url))) as Uint8Array<ArrayBuffer>;
const { call, signIn } = caller(() => app);

beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(async () => {
  app.reset();
  token = await signIn("writer@kestro.test");
});

function upload(path: string, name: string, bytes: Uint8Array<ArrayBuffer>, type: string, extra: Record<string, string> = {}) {
  const form = new FormData();
  form.append("file", new Blob([bytes], { type }), name);
  for (const [k, v] of Object.entries(extra)) form.append(k, v);
  return fetch(app.origin + path, { method: "POST", headers: { authorization: `Bearer ${token}` }, body: form });
}

const json = (path: string, body?: unknown) => call(body === undefined ? "GET" : "POST", path, body, token);

describe("assistant attachments", () => {
  it.each([
    ["an image", "chart.png", new Uint8Array(64), "image/png", 201],
    ["a text file", "notes.txt", new Uint8Array(64), "text/plain", 415],
    ["an image over 5 MiB", "big.png", new Uint8Array(5 * 1024 * 1024 + 1), "image/png", 413],
  ])("takes %s as an image attachment or refuses it", async (_name, file, bytes, type, status) => {
    const res = await upload("/v1/cowriter/attachments", file, bytes, type);
    expect(res.status).toBe(status);
    if (status === 201) expect(((await res.json()) as { data: { attachmentId: string } }).data.attachmentId).toMatch(/^att_/);
  });

  it("reads a Word file's outline and size, refuses other files, and stores what a message carried", async () => {
    const refused = await upload("/v1/cowriter/attachments/document", "notes.docx", new TextEncoder().encode("just text"), "application/octet-stream");
    expect(refused.status).toBe(415);
    const res = await upload("/v1/cowriter/attachments/document", "Field notes.docx", docx, "application/octet-stream");
    expect(res.status).toBe(201);
    const record = ((await res.json()) as { data: Record<string, any> }).data;
    expect(record).toMatchObject({ fitsInOneTurn: true, estimatedPages: 1, budgetPages: 12 });
    expect(record.outline.length).toBeGreaterThan(0);
    expect(record.text).toBeUndefined();

    const session = ((await (await json("/v1/cowriter/sessions", { documentId: null })).json()) as { data: { id: string } }).data.id;
    const sent = await json(`/v1/cowriter/sessions/${session}/messages`, { prompt: "Read this", attachmentIds: [record.attachmentId, "att_someone_else"] });
    await sent.text();
    const detail = ((await (await json(`/v1/cowriter/sessions/${session}`)).json()) as { data: { messages: Array<Record<string, any>> } }).data;
    expect(detail.messages[0]!.attachments).toEqual([{ attachmentId: record.attachmentId, kind: "word", name: record.title }]);
    expect(detail.messages[1]!.content).toContain(`I read “${record.title}” from the beginning`);
  });
});
