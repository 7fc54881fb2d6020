import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const call = (path: string, init: RequestInit = {}) => fetch(app.origin + path, { redirect: "manual", ...init });
const post = (path: string, body: unknown, token?: string) =>
  call(path, {
    method: "POST",
    headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
const mailbox = async (email: string) =>
  ((await (await call(`/__control/mailbox?email=${encodeURIComponent(email)}`)).json()) as { messages: Array<{ subject: string; link: string }> }).messages;

describe("registration", () => {
  it("a new address must confirm first; its mailed link confirms and signs in; the same address again gets a sign-in link", async () => {
    const res = await post("/v1/auth/passwordless/register", { email: "New@Kestro.test", redirectPath: "/billing?plan=pro" });
    expect(((await res.json()) as { data: unknown }).data).toEqual({ signupEventEligible: true });
    const [confirm] = await mailbox("new@kestro.test");
    expect(confirm!.subject).toMatch(/Confirm/);
    const followed = await call(new URL(confirm!.link).pathname + new URL(confirm!.link).search);
    const location = new URL(followed.headers.get("location")!);
    expect([location.pathname, location.searchParams.get("redirect")]).toEqual(["/auth/callback", "/billing?plan=pro"]);
    expect(new URLSearchParams(location.hash.slice(1)).get("type")).toBe("signup");

    const again = await post("/v1/auth/register", { email: "new@kestro.test", password: "whatever-long" });
    expect(((await again.json()) as { data: unknown }).data).toEqual({ magicLinkSent: true });
    expect((await mailbox("new@kestro.test")).at(-1)!.subject).toMatch(/sign-in link/);
  });

  it("with confirmation off, a password sign-up answers tokens and a verification mail", async () => {
    await post("/__control/registration", { confirmFirst: false });
    const res = await post("/v1/auth/register", { email: "pw@kestro.test", password: "long-enough" });
    const data = ((await res.json()) as { data: { tokens: { accessToken: string } } }).data;
    const me = await call("/v1/auth/me", { headers: { authorization: `Bearer ${data.tokens.accessToken}` } });
    expect(((await me.json()) as { data: { emailVerified: boolean } }).data.emailVerified).toBe(false);
    const link = new URL((await mailbox("pw@kestro.test")).at(-1)!.link);
    expect(link.pathname).toBe("/auth/verify-email");
    expect((await post("/v1/auth/verify-email", { token: link.searchParams.get("token") })).status).toBe(200);
    expect((await post("/v1/auth/verify-email", { token: link.searchParams.get("token") })).status).toBe(400);
  });

  it.each([
    ["a short password", "/v1/auth/register", { email: "s@kestro.test", password: "short" }],
    ["an invalid address", "/v1/auth/passwordless/register", { email: "not-an-email" }],
  ])("refuses %s", async (_name, path, body) => {
    expect((await post(path, body)).status).toBe(400);
  });
});

describe("recovery", () => {
  it("answers the same for known and unknown addresses, and mails only the known one", async () => {
    await call("/__control/identity/users", { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ email: "r@kestro.test" }) });
    const known = await post("/v1/auth/forgot-password", { email: "r@kestro.test" });
    const unknown = await post("/v1/auth/forgot-password", { email: "ghost@kestro.test" });
    expect([known.status, unknown.status]).toEqual([200, 200]);
    expect(await unknown.json()).toEqual(await known.json());
    expect((await mailbox("r@kestro.test")).at(-1)!.subject).toMatch(/Reset/);
    expect(await mailbox("ghost@kestro.test")).toEqual([]);
  });
});
