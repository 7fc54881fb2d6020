import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { ANON_KEY, DEMO_USER } from "../src/areas/identity.ts";

let dir: string;
let file: string;
const running: StandIn[] = [];

beforeEach(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), "kestro-state-"));
  file = path.join(dir, "kestro", "stand-in.json");
});
afterEach(async () => {
  for (const app of running.splice(0)) await app.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

async function start(stateFile?: string): Promise<StandIn> {
  const app = await startStandIn({ stateFile });
  running.push(app);
  return app;
}

async function stop(app: StandIn): Promise<void> {
  running.splice(running.indexOf(app), 1);
  await app.close();
}

async function call(app: StandIn, route: string, token: string, method = "GET", body?: unknown) {
  const res = await fetch(app.origin + route, {
    method,
    headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: res.status, json: (await res.json()) as any };
}

async function signIn(app: StandIn): Promise<{ access: string; refresh: string }> {
  const res = await fetch(`${app.origin}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { "content-type": "application/json", apikey: ANON_KEY },
    body: JSON.stringify(DEMO_USER),
  });
  const session = (await res.json()) as { access_token: string; refresh_token: string };
  return { access: session.access_token, refresh: session.refresh_token };
}

describe("state file of a local run", () => {
  it("keeps the writer's documents, versions and session across a restart", async () => {
    const first = await start(file);
    const { access, refresh } = await signIn(first);
    const created = await call(first, "/v1/documents", access, "POST", { title: "Übung 1", content: "<p>Erster Satz.</p>" });
    const id = created.json.data.id as string;
    await call(first, `/v1/documents/${id}`, access, "PATCH", { content: "<p>Zweiter Satz.</p>", expectedRevision: 1 });
    await call(first, `/v1/documents/${id}/versions`, access, "POST", { label: "Entwurf" });
    await stop(first);
    expect(fs.statSync(file).mode & 0o777).toBe(0o600);

    const second = await start(file);
    // The same access token still signs the writer in, and the refresh token still rotates.
    const doc = await call(second, `/v1/documents/${id}`, access);
    expect(doc.status).toBe(200);
    expect(doc.json.data).toMatchObject({ title: "Übung 1", content: "<p>Zweiter Satz.</p>", revision: 2 });
    const versions = await call(second, `/v1/documents/${id}/versions`, access);
    expect(versions.json.data.map((v: { label: string | null }) => v.label)).toContain("Entwurf");
    const refreshed = await fetch(`${second.origin}/auth/v1/token?grant_type=refresh_token`, {
      method: "POST",
      headers: { "content-type": "application/json", apikey: ANON_KEY },
      body: JSON.stringify({ refresh_token: refresh }),
    });
    expect(refreshed.status).toBe(200);
  });

  it("writes a change soon after it is answered, not only at a clean stop", async () => {
    const app = await start(file);
    const { access } = await signIn(app);
    await call(app, "/v1/documents", access, "POST", { title: "Written before a crash" });
    await expect.poll(() => (fs.existsSync(file) ? fs.readFileSync(file, "utf8") : ""), { timeout: 5000 }).toContain(
      "Written before a crash",
    );
  });

  it("moves an unreadable file aside and starts empty instead of overwriting it", async () => {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, "{ not json");
    const app = await start(file);
    const { access } = await signIn(app);
    expect((await call(app, "/v1/documents", access)).json.data).toEqual([]);
    const aside = fs.readdirSync(path.dirname(file)).filter((name) => name.includes("unreadable"));
    expect(aside).toHaveLength(1);
    expect(fs.readFileSync(path.join(path.dirname(file), aside[0]!), "utf8")).toBe("{ not json");
  });

  it("keeps nothing on disk without a state file", async () => {
    const app = await start();
    const { access } = await signIn(app);
    await call(app, "/v1/documents", access, "POST", { title: "In memory" });
    await stop(app);
    const again = await start();
    const fresh = await signIn(again);
    expect((await call(again, "/v1/documents", fresh.access)).json.data).toEqual([]);
  });
});
