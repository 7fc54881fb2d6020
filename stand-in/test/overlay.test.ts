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

// As the overlay signs in: a signed-in browser mints a one-time code, the overlay
// exchanges it for its own token pair.
async function signIn(email = "ana@kestro.test", plan = "spark") {
  await post("/__control/identity/users", { email, password: "pw-123456", plan });
  const login = (await (await post("/v1/auth/login", { email, password: "pw-123456" })).json()) as {
    data: { tokens: { accessToken: string } };
  };
  const minted = await post("/v1/auth/overlay/mint", {}, login.data.tokens.accessToken);
  const { code } = ((await minted.json()) as { data: { code: string } }).data;
  const res = await post("/v1/auth/overlay/exchange", { code });
  expect(res.status).toBe(200);
  return ((await res.json()) as { data: { accessToken: string; refreshToken: string; expiresIn: number } }).data;
}

describe("overlay refresh", () => {
  it("rotates the refresh token of the overlay's session", async () => {
    const { refreshToken } = await signIn();
    const first = await post("/v1/auth/overlay/refresh", { refreshToken });
    expect(first.status).toBe(200);
    const pair = ((await first.json()) as { data: { accessToken: string; refreshToken: string } }).data;
    expect(pair.refreshToken).not.toBe(refreshToken);
    const me = await get("/v1/auth/me", pair.accessToken);
    expect(((await me.json()) as { data: { email: string; plan: string } }).data).toMatchObject({
      email: "ana@kestro.test",
      plan: "spark",
    });
    expect((await post("/v1/auth/overlay/refresh", { refreshToken: pair.refreshToken })).status).toBe(200);
  });

  it("answers an unknown refresh token with 401 in the overlay's error shape", async () => {
    const res = await post("/v1/auth/overlay/refresh", { refreshToken: "nope" });
    expect(res.status).toBe(401);
    // Top-level code and message for the overlay, the nested form for the web app.
    expect(await res.json()).toEqual({
      code: "INVALID_REFRESH_TOKEN",
      message: expect.any(String),
      error: { code: "INVALID_REFRESH_TOKEN", message: expect.any(String) },
    });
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
