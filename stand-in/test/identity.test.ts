import crypto from "node:crypto";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { ANON_KEY, DEMO_USER } from "../src/areas/identity.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const json = (body: unknown, headers: Record<string, string> = {}) => ({
  method: "POST",
  headers: { "content-type": "application/json", apikey: ANON_KEY, ...headers },
  body: JSON.stringify(body),
});
const call = (path: string, init?: RequestInit) => fetch(app.origin + path, { redirect: "manual", ...init });
const mailbox = async (email: string) =>
  ((await (await call(`/__control/mailbox?email=${encodeURIComponent(email)}`)).json()) as {
    messages: Array<{ code: string; link: string }>;
  }).messages;

interface Session {
  access_token: string;
  refresh_token: string;
  expires_in: number;
  user: { id: string; email: string };
}

async function codeSignIn(email = DEMO_USER.email): Promise<Session> {
  await call("/auth/v1/otp", json({ email, create_user: true }));
  const [mail] = (await mailbox(email)).slice(-1);
  const res = await call("/auth/v1/verify", json({ email, token: mail!.code, type: "email" }));
  expect(res.status).toBe(200);
  return (await res.json()) as Session;
}

describe("identity subset", () => {
  it("signs in with the e-mailed code, once; the token opens /v1/auth/me", async () => {
    const session = await codeSignIn();
    const payload = JSON.parse(Buffer.from(session.access_token.split(".")[1]!, "base64url").toString());
    expect(payload.exp - payload.iat).toBe(3600);
    const me = await call("/v1/auth/me", { headers: { authorization: `Bearer ${session.access_token}` } });
    expect(((await me.json()) as { data: { email: string; plan: string } }).data).toMatchObject({ email: DEMO_USER.email, plan: "free" });
    const [mail] = await mailbox(DEMO_USER.email);
    const again = await call("/auth/v1/verify", json({ email: DEMO_USER.email, token: mail!.code, type: "email" }));
    expect([again.status, ((await again.json()) as { code: string }).code]).toEqual([403, "otp_expired"]);
  });

  it("rate-limits a second e-mail and says how long to wait", async () => {
    await call("/auth/v1/otp", json({ email: DEMO_USER.email }));
    const res = await call("/auth/v1/otp", json({ email: DEMO_USER.email }));
    expect(res.status).toBe(429);
    expect(((await res.json()) as { msg: string }).msg).toMatch(/after \d+ seconds/);
  });

  it("exchanges a PKCE link code only with the right verifier", async () => {
    const verifier = crypto.randomBytes(32).toString("base64url");
    const challenge = crypto.createHash("sha256").update(verifier).digest("base64url");
    const redirectTo = `${app.origin}/auth/callback`;
    await call(
      `/auth/v1/otp?redirect_to=${encodeURIComponent(redirectTo)}`,
      json({ email: DEMO_USER.email, code_challenge: challenge, code_challenge_method: "s256" }),
    );
    const [mail] = await mailbox(DEMO_USER.email);
    const landing = await call(new URL(mail!.link).pathname + new URL(mail!.link).search);
    expect(landing.status).toBe(303);
    const code = new URL(landing.headers.get("location")!).searchParams.get("code")!;
    const wrong = await call("/auth/v1/token?grant_type=pkce", json({ auth_code: code, code_verifier: "x".repeat(43) }));
    expect([wrong.status, ((await wrong.json()) as { code: string }).code]).toEqual([400, "bad_code_verifier"]);
    const right = await call("/auth/v1/token?grant_type=pkce", json({ auth_code: code, code_verifier: verifier }));
    expect(right.status).toBe(200);
    const reused = await call("/auth/v1/token?grant_type=pkce", json({ auth_code: code, code_verifier: verifier }));
    expect(reused.status).toBe(404);
  });

  it("rotates refresh tokens, tolerates a near-simultaneous reuse, and honours the token lifetime setting", async () => {
    await call("/__control/identity/settings", json({ accessTokenTtlSec: 30 }));
    const first = await codeSignIn();
    expect(first.expires_in).toBe(30);
    const refresh = (token: string) => call("/auth/v1/token?grant_type=refresh_token", json({ refresh_token: token }));
    const a = (await (await refresh(first.refresh_token)).json()) as Session;
    const b = await refresh(first.refresh_token); // a second tab, same moment
    expect(b.status).toBe(200);
    expect(a.refresh_token).not.toBe(first.refresh_token);
    const unknown = await refresh("not-a-token");
    expect([unknown.status, ((await unknown.json()) as { code: string }).code]).toEqual([400, "refresh_token_not_found"]);
  });

  it("refuses /v1 calls with a forged, missing or signed-out token", async () => {
    const session = await codeSignIn();
    const [head, body] = session.access_token.split(".");
    const forged = `${head}.${body}.${Buffer.from("nope").toString("base64url")}`;
    for (const token of [forged, ""]) {
      const res = await call("/v1/auth/me", { headers: { authorization: `Bearer ${token}` } });
      expect(res.status).toBe(401);
    }
    await call("/auth/v1/logout?scope=local", json({}, { authorization: `Bearer ${session.access_token}` }));
    const after = await call("/v1/auth/me", { headers: { authorization: `Bearer ${session.access_token}` } });
    expect(await after.json()).toEqual({ error: { code: "UNAUTHORIZED", message: "Missing or expired session" } });
    const refreshed = await call("/auth/v1/token?grant_type=refresh_token", json({ refresh_token: session.refresh_token }));
    expect(refreshed.status).toBe(400);
  });

  it("ends every session of a user on revocation: access tokens and refreshes are refused", async () => {
    const first = await codeSignIn();
    const password = await call("/auth/v1/token?grant_type=password", json({ email: DEMO_USER.email, password: DEMO_USER.password }, { apikey: ANON_KEY }));
    const second = (await password.json()) as Session;
    const revoked = await call("/__control/identity/revoke", json({ email: DEMO_USER.email }));
    expect(await revoked.json()).toEqual({ revoked: 2 });
    for (const session of [first, second]) {
      expect((await call("/v1/auth/me", { headers: { authorization: `Bearer ${session.access_token}` } })).status).toBe(401);
      expect((await call("/auth/v1/token?grant_type=refresh_token", json({ refresh_token: session.refresh_token }))).status).toBe(400);
    }
  });

  it("hands a session to the desktop through a one-time code", async () => {
    const session = await codeSignIn();
    const mint = await call("/v1/auth/overlay/mint", json({}, { authorization: `Bearer ${session.access_token}` }));
    const { code } = ((await mint.json()) as { data: { code: string } }).data;
    const exchange = () => call("/v1/auth/overlay/exchange", json({ code }));
    const pair = ((await (await exchange()).json()) as { data: { accessToken: string; refreshToken: string } }).data;
    expect(pair.refreshToken).toBeTruthy();
    expect((await exchange()).status).toBe(400);
  });

  it("requires the public API key on identity calls", async () => {
    const res = await call("/auth/v1/otp", { method: "POST", body: JSON.stringify({ email: DEMO_USER.email }) });
    expect(res.status).toBe(401);
  });
});
