import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const post = (path: string, body: unknown, token?: string) =>
  fetch(app.origin + path, {
    method: "POST",
    headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
const get = (path: string, token?: string) =>
  fetch(app.origin + path, { headers: token ? { authorization: `Bearer ${token}` } : {} });

async function signIn(body: Record<string, unknown> = {}) {
  const { code } = (await (await post("/__control/overlay/code", body)).json()) as { code: string };
  const res = await post("/v1/auth/overlay/exchange", { code });
  expect(res.status).toBe(200);
  return ((await res.json()) as { data: { accessToken: string; refreshToken: string; expiresIn: number } }).data;
}

describe("overlay sign-in", () => {
  it("exchanges a one-time code once for a token pair that /v1/auth/me accepts", async () => {
    const { code } = (await (await post("/__control/overlay/code", { email: "ana@kestro.test", plan: "spark" })).json()) as {
      code: string;
    };
    const first = await post("/v1/auth/overlay/exchange", { code });
    const tokens = ((await first.json()) as { data: { accessToken: string; refreshToken: string } }).data;
    expect(tokens.accessToken.split(".")).toHaveLength(3);

    const me = await get("/v1/auth/me", tokens.accessToken);
    expect(await me.json()).toEqual({ data: { id: expect.any(String), email: "ana@kestro.test", plan: "spark", trialEndsAt: null } });

    const again = await post("/v1/auth/overlay/exchange", { code });
    expect(again.status).toBe(400);
    // Top-level code and message for the overlay, the nested form for the web app.
    expect(await again.json()).toEqual({
      code: "INVALID_CODE",
      message: expect.any(String),
      error: { code: "INVALID_CODE", message: expect.any(String) },
    });
  });

  it("rotates refresh tokens: each works once", async () => {
    const { refreshToken } = await signIn();
    const first = await post("/v1/auth/overlay/refresh", { refreshToken });
    expect(first.status).toBe(200);
    const next = ((await first.json()) as { data: { refreshToken: string } }).data.refreshToken;
    expect(next).not.toBe(refreshToken);
    expect((await post("/v1/auth/overlay/refresh", { refreshToken })).status).toBe(401);
    expect((await post("/v1/auth/overlay/refresh", { refreshToken: next })).status).toBe(200);
  });

  it("answers 401 to a missing, forged or revoked bearer token", async () => {
    const { accessToken } = await signIn();
    expect((await get("/v1/auth/me")).status).toBe(401);
    const forged = accessToken.slice(0, -2) + (accessToken.endsWith("AA") ? "BB" : "AA");
    expect((await get("/v1/auth/me", forged)).status).toBe(401);
    await post("/__control/overlay/revoke", { accessToken });
    const res = await get("/v1/auth/me", accessToken);
    expect(res.status).toBe(401);
    expect(((await res.json()) as { code: string }).code).toBe("UNAUTHORIZED");
  });
});

describe("overlay writing services", () => {
  it("reports grammar offsets in UTF-16 code units", async () => {
    const { accessToken } = await signIn();
    const res = await post("/v1/grammar/scan", { text: "😀 teh cat" }, accessToken);
    const { data } = (await res.json()) as { data: { matches: Array<{ offset: number; length: number; replacements: string[] }> } };
    expect(data.matches).toEqual([expect.objectContaining({ offset: 3, length: 3, replacements: ["the"] })]);
  });

  it("returns the same checkout for a repeated request key and validates bodies", async () => {
    const { accessToken } = await signIn();
    const body = { plan: "pro", clientRequestKey: "K-1" };
    const a = (await (await post("/v1/billing/checkout", body, accessToken)).json()) as { data: { checkoutId: string } };
    const b = (await (await post("/v1/billing/checkout", body, accessToken)).json()) as { data: { checkoutId: string } };
    expect(b.data.checkoutId).toBe(a.data.checkoutId);
    const bad = await post("/v1/translate", { text: "hi" }, accessToken);
    expect(bad.status).toBe(400);
    expect(((await bad.json()) as { code: string }).code).toBe("VALIDATION_ERROR");
  });
});
