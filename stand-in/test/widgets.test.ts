import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { VALID_INVITE_CODE } from "../src/areas/beta.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const call = (method: string, path: string, body?: unknown, token?: string) =>
  fetch(app.origin + path, {
    method,
    headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });

async function signIn(email: string, profile: Record<string, unknown> = {}) {
  await call("POST", "/__control/identity/users", { email, password: "pw-123456", ...profile });
  const login = (await (await call("POST", "/v1/auth/login", { email, password: "pw-123456" })).json()) as {
    data: { tokens: { accessToken: string } };
  };
  return login.data.tokens.accessToken;
}

describe("notifications", () => {
  it("pushes an emitted event to the open stream as one JSON frame and lists it", async () => {
    const token = await signIn("ann@example.com", { emailVerified: true });
    const stream = await fetch(`${app.origin}/v1/notifications/stream`, { headers: { authorization: `Bearer ${token}`, accept: "text/event-stream" } });
    expect(stream.headers.get("content-type")).toContain("text/event-stream");
    const reader = stream.body!.getReader();
    await reader.read(); // the connection comment
    await call("POST", "/__control/notifications/emit", { email: "ann@example.com", title: "Hi", priority: "high", payload: { actionUrl: "/documents" } });
    const text = new TextDecoder().decode((await reader.read()).value);
    const frame = JSON.parse(text.replace(/^data: /, "").trim()) as { notification: { title: string; delivery: string; payload: unknown }; unreadCount: number };
    expect(frame).toMatchObject({ notification: { title: "Hi", delivery: "created", payload: { actionUrl: "/documents" } }, unreadCount: 1 });
    await reader.cancel();
    const list = (await (await call("GET", "/v1/notifications", undefined, token)).json()) as { data: { items: unknown[]; unreadCount: number } };
    expect(list.data.unreadCount).toBe(1);
  });

  it("answers the next stream connections with the status a control asks for", async () => {
    const token = await signIn("bob@example.com", { emailVerified: true });
    await call("POST", "/__control/notifications/stream", { status: 401, count: 2 });
    const statuses = [];
    for (let i = 0; i < 3; i++) {
      const res = await fetch(`${app.origin}/v1/notifications/stream`, { headers: { authorization: `Bearer ${token}` } });
      statuses.push(res.status);
      await res.body?.cancel();
    }
    expect(statuses).toEqual([401, 401, 200]);
  });

  it("pages from a cursor that events arriving meanwhile do not shift", async () => {
    const token = await signIn("cy@example.com", { emailVerified: true });
    for (let i = 1; i <= 25; i++) await call("POST", "/__control/notifications/emit", { email: "cy@example.com", title: `N${i}` });
    type Page = { data: { items: Array<{ title: string }>; nextCursor: string | null } };
    const page = async (query: string) => ((await (await call("GET", `/v1/notifications?${query}`, undefined, token)).json()) as Page).data;
    const first = await page("limit=20");
    expect(first.items.map((n) => n.title).slice(0, 2)).toEqual(["N25", "N24"]);
    expect(first.nextCursor).toEqual(expect.any(String));
    await call("POST", "/__control/notifications/emit", { email: "cy@example.com", title: "N26" });
    const second = await page(`limit=20&cursor=${encodeURIComponent(first.nextCursor!)}`);
    expect(second.items.map((n) => n.title)).toEqual(["N5", "N4", "N3", "N2", "N1"]);
    expect(second.nextCursor).toBeNull();
    expect((await call("GET", "/v1/notifications?cursor=nonsense", undefined, token)).status).toBe(400);
  });
});

describe("beta access", () => {
  it("the seeded code activates one waitlisted user, once", async () => {
    const ann = await signIn("ann@example.com", { emailVerified: true, betaStatus: "beta_waitlist" });
    const bob = await signIn("bob@example.com", { emailVerified: true, betaStatus: "beta_waitlist" });
    expect((await call("POST", "/v1/beta/redeem-invite", { code: VALID_INVITE_CODE }, ann)).status).toBe(200);
    expect((await call("POST", "/v1/beta/redeem-invite", { code: VALID_INVITE_CODE }, bob)).status).toBe(400);
    const me = (await (await call("GET", "/v1/auth/me", undefined, ann)).json()) as { data: { betaStatus: string } };
    expect(me.data.betaStatus).toBe("beta_active");
  });
});

describe("the application form's collector", () => {
  it("marks the writer whose form uid the answers name as applied", async () => {
    const ann = await signIn("ann@example.com", { emailVerified: true, betaStatus: "beta_waitlist" });
    const status = async () => ((await (await call("GET", "/v1/beta/waitlist-status", undefined, ann)).json()) as { data: { tripettoSubmitted: boolean; formUid: string } }).data;
    const { formUid } = await status();
    const answers = { writing_kind: "thesis", hardest_part: "Articles." };
    expect((await call("POST", "/__forms/collect", { uid: formUid, answers })).status).toBe(401);
    expect((await call("POST", "/__forms/collect", { uid: "form-unknown", answers }, "service-token")).status).toBe(404);
    expect((await call("POST", "/__forms/collect", { uid: formUid, source: "beta_gate", answers }, "service-token")).status).toBe(200);
    expect((await status()).tripettoSubmitted).toBe(true);
  });
});

describe("roadmap", () => {
  it("counts a vote once per user and takes it back", async () => {
    const token = await signIn("ann@example.com", { emailVerified: true });
    const posts = (await (await call("GET", "/v1/roadmap/posts?sort=top")).json()) as { data: { items: Array<{ id: string; voteCount: number }> } };
    const post = posts.data.items[0]!;
    const vote = async (method: string) => ((await (await call(method, `/v1/roadmap/posts/${post.id}/vote`, undefined, token)).json()) as { data: { voteCount: number; hasVoted: boolean } }).data;
    expect(await vote("POST")).toEqual({ postId: post.id, voteCount: post.voteCount + 1, hasVoted: true });
    expect((await vote("POST")).voteCount).toBe(post.voteCount + 1);
    expect(await vote("DELETE")).toEqual({ postId: post.id, voteCount: post.voteCount, hasVoted: false });
    expect((await call("POST", `/v1/roadmap/posts/${post.id}/vote`)).status).toBe(401);
  });
});
