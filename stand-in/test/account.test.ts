import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { ANON_KEY } from "../src/areas/identity.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const call = (path: string, init: RequestInit = {}) => fetch(app.origin + path, init);
const json = (method: string, body: unknown, token?: string, headers: Record<string, string> = {}) => ({
  method,
  headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}), ...headers },
  body: JSON.stringify(body),
});

async function signIn(email: string, userAgent: string): Promise<{ access: string; refresh: string }> {
  await call("/__control/identity/users", json("POST", { email, password: "correct-horse" }));
  const res = await call("/auth/v1/token?grant_type=password", {
    ...json("POST", { email, password: "correct-horse" }),
    headers: { "content-type": "application/json", apikey: ANON_KEY, "user-agent": userAgent },
  });
  const session = (await res.json()) as { access_token: string; refresh_token: string };
  return { access: session.access_token, refresh: session.refresh_token };
}

const chromeLinux = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0 Safari/537.36";
const safariIphone = "Mozilla/5.0 (iPhone; CPU iPhone OS 18_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Mobile/15E148 Safari/604.1";

describe("profile changes", () => {
  it("takes the known fields, refuses unknown ones and an oversized avatar, and forgets a picture set to null", async () => {
    const { access } = await signIn("p@kestro.test", chromeLinux);
    const avatar = "data:image/jpeg;base64," + "A".repeat(1000);
    let res = await call("/v1/users/me", json("PATCH", { name: " Ana ", avatarUrl: avatar, translationMemoryConsent: true }, access));
    expect(((await res.json()) as { data: Record<string, unknown> }).data).toMatchObject({ name: "Ana", avatarUrl: avatar, translationMemoryConsent: true });
    res = await call("/v1/users/me", json("PATCH", { avatarUrl: null }, access));
    expect(((await res.json()) as { data: Record<string, unknown> }).data.avatarUrl).toBeNull();
    for (const body of [{ plan: "max" }, { avatarUrl: "data:image/jpeg;base64," + "A".repeat(204_800) }, { name: "" }, { avatarUrl: "javascript:alert(1)" }]) {
      expect((await call("/v1/users/me", json("PATCH", body, access))).status).toBe(400);
    }
  });
});

describe("device sessions", () => {
  it("lists two browsers with their devices, revokes the other one, and that browser is signed out", async () => {
    const phone = await signIn("d@kestro.test", safariIphone);
    const laptop = await signIn("d@kestro.test", chromeLinux);
    await call("/v1/auth/me", { headers: { authorization: `Bearer ${phone.access}`, "user-agent": safariIphone } });
    const list = async () =>
      ((await (await call("/v1/auth/sessions", { headers: { authorization: `Bearer ${laptop.access}`, "user-agent": chromeLinux, "x-refresh-token": laptop.refresh } })).json()) as {
        data: Array<{ id: string; deviceLabel: string | null; isCurrent: boolean; revokedAt: string | null }>;
      }).data;
    const sessions = await list();
    expect(sessions.map((s) => [s.deviceLabel, s.isCurrent]).sort()).toEqual([
      ["Chrome on Linux", true],
      ["Safari on iPhone", false],
    ]);
    const current = sessions.find((s) => s.isCurrent)!;
    expect((await call(`/v1/auth/sessions/${current.id}/revoke`, json("POST", {}, laptop.access))).status).toBe(400);
    const other = sessions.find((s) => !s.isCurrent)!;
    expect((await call(`/v1/auth/sessions/${other.id}/revoke`, json("POST", {}, laptop.access))).status).toBe(204);
    expect((await call("/v1/auth/me", { headers: { authorization: `Bearer ${phone.access}` } })).status).toBe(401);
    const refreshed = await call("/auth/v1/token?grant_type=refresh_token", {
      ...json("POST", { refresh_token: phone.refresh }),
      headers: { "content-type": "application/json", apikey: ANON_KEY },
    });
    expect(refreshed.status).toBe(400);
    expect((await list()).filter((s) => !s.revokedAt)).toHaveLength(1);
  });

  it("signs out everywhere else but here", async () => {
    const a = await signIn("e@kestro.test", chromeLinux);
    const b = await signIn("e@kestro.test", safariIphone);
    expect((await call("/v1/auth/sessions", { method: "DELETE", headers: { authorization: `Bearer ${a.access}`, "x-refresh-token": a.refresh } })).status).toBe(204);
    expect((await call("/v1/auth/me", { headers: { authorization: `Bearer ${a.access}` } })).status).toBe(200);
    expect((await call("/v1/auth/me", { headers: { authorization: `Bearer ${b.access}` } })).status).toBe(401);
  });
});

describe("API keys", () => {
  it("answers the secret once and keeps only its hash and prefix", async () => {
    const { access } = await signIn("k@kestro.test", chromeLinux);
    const created = (await (await call("/v1/api-keys", json("POST", { name: "CI", scopes: ["translate", "grammar"] }, access))).json()) as {
      data: { id: string; key: string; prefix: string };
    };
    expect(created.data.key).toMatch(/^kst_/);
    expect(created.data.key.startsWith(created.data.prefix)).toBe(true);
    const listed = await (await call("/v1/api-keys", { headers: { authorization: `Bearer ${access}` } })).text();
    expect(listed).not.toContain(created.data.key);
    const exported = await (await call("/v1/me/export", { headers: { authorization: `Bearer ${access}` } })).text();
    expect(exported).not.toContain(created.data.key);
    expect((await call("/v1/api-keys", json("POST", { name: "x", scopes: ["admin"] }, access))).status).toBe(400);
    expect((await call(`/v1/api-keys/${created.data.id}`, { method: "DELETE", headers: { authorization: `Bearer ${access}` } })).status).toBe(204);
    expect((await call(`/v1/api-keys/${created.data.id}`, { method: "DELETE", headers: { authorization: `Bearer ${access}` } })).status).toBe(404);
  });
});

describe("preferences, export and deletion", () => {
  it("merges notification changes per channel and refuses unknown channels", async () => {
    const { access } = await signIn("n@kestro.test", chromeLinux);
    await call("/v1/notification-preferences", json("PUT", { preferences: { "quota.warning_80": { email: false } }, emailDigest: "daily" }, access));
    const res = await call("/v1/notification-preferences", json("PUT", { preferences: { "quota.warning_80": { in_app: false } } }, access));
    expect(((await res.json()) as { data: unknown }).data).toEqual({
      preferences: { "quota.warning_80": { in_app: false, email: false, push: false } },
      emailDigest: "daily",
    });
    expect((await call("/v1/notification-preferences", json("PUT", { preferences: { x: { sms: true } } }, access))).status).toBe(400);
  });

  it("exports as a JSON attachment at most three times an hour", async () => {
    const { access } = await signIn("x@kestro.test", chromeLinux);
    const get = () => call("/v1/me/export", { headers: { authorization: `Bearer ${access}` } });
    const first = await get();
    expect(first.headers.get("content-disposition")).toMatch(/^attachment; filename="kestro-data-export-/);
    expect(((await first.json()) as { profile: { email: string } }).profile.email).toBe("x@kestro.test");
    await get();
    await get();
    expect((await get()).status).toBe(429);
  });

  it("a hidden module reads off in the writer's module answer only", async () => {
    const { access } = await signIn("m@kestro.test", chromeLinux);
    const other = await signIn("m2@kestro.test", chromeLinux);
    await call("/v1/config/modules/me", json("PATCH", { moduleKey: "grammar", hidden: true }, access));
    const mine = (await (await call("/v1/config/modules?plan=free", { headers: { authorization: `Bearer ${access}` } })).json()) as { data: Record<string, string> };
    const theirs = (await (await call("/v1/config/modules?plan=free", { headers: { authorization: `Bearer ${other.access}` } })).json()) as { data: Record<string, string> };
    expect([mine.data.grammar, theirs.data.grammar]).toEqual(["off", undefined]);
  });

  it("deletion closes the account and ends every session", async () => {
    const { access, refresh } = await signIn("z@kestro.test", chromeLinux);
    expect((await call("/v1/me/account", { method: "DELETE", headers: { authorization: `Bearer ${access}` } })).status).toBe(204);
    expect((await call("/v1/auth/me", { headers: { authorization: `Bearer ${access}` } })).status).toBe(401);
    const refreshed = await call("/auth/v1/token?grant_type=refresh_token", {
      ...json("POST", { refresh_token: refresh }),
      headers: { "content-type": "application/json", apikey: ANON_KEY },
    });
    expect(refreshed.status).toBe(400);
  });
});
