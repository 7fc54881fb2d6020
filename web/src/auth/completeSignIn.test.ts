import { beforeEach, describe, expect, it, vi } from "vitest";

// The identity client and the API client are replaced by small fakes: these tests are
// about what the callback page decides, not about the transport.
const identity = vi.hoisted(() => ({
  session: null as null | { access_token: string; refresh_token: string; user: { id: string; app_metadata: { provider: string } } },
  exchanged: [] as string[],
  installed: [] as string[],
}));
const api = vi.hoisted(() => ({ calls: [] as string[] }));

vi.mock("../core/session/identityClient.ts", () => ({
  identityClient: () => ({
    exchangeCodeForSession: async (code: string) => {
      identity.exchanged.push(code);
      identity.session = { access_token: jwtFor("u1"), refresh_token: "r1", user: { id: "u1", app_metadata: { provider: "google" } } };
      return { data: { session: identity.session }, error: null };
    },
    setSession: async ({ access_token }: { access_token: string }) => {
      identity.installed.push(access_token);
      identity.session = { access_token, refresh_token: "r", user: { id: subOf(access_token), app_metadata: { provider: "email" } } };
      return { data: { session: identity.session }, error: null };
    },
  }),
  identitySession: async () => identity.session,
  identityLocalSignOut: async () => {
    identity.session = null;
  },
}));

vi.mock("../core/api/apiClient.ts", () => ({
  apiClient: {
    get: async (path: string) => {
      api.calls.push(`GET ${path}`);
      return { data: { data: profileOf(subOf(identity.session!.access_token)) } };
    },
    post: async (path: string) => {
      api.calls.push(`POST ${path}`);
      if (path.endsWith("/confirm")) return { data: { data: profileOf(subOf(identity.session!.access_token)) } };
      return { data: { data: {} } };
    },
  },
}));

import { completeSignIn, CONSUMED_CODES_KEY } from "./completeSignIn.ts";
import { authStore } from "../core/session/authStore.ts";

function jwtFor(sub: string): string {
  const enc = (o: unknown) => btoa(JSON.stringify(o)).replace(/=+$/, "");
  return `${enc({ alg: "HS256" })}.${enc({ sub, exp: 4_000_000_000 })}.s`;
}
function subOf(token: string): string {
  return JSON.parse(atob(token.split(".")[1]!)).sub as string;
}
function profileOf(id: string) {
  return { id, email: `${id}@x.test`, createdAt: "2026-01-01T00:00:00Z", plan: "pro", betaStatus: "active", onboardingCompleted: true };
}

beforeEach(() => {
  identity.session = null;
  identity.exchanged = [];
  identity.installed = [];
  api.calls = [];
  sessionStorage.clear();
  authStore.setState({ user: null, accessToken: null, isAuthenticated: false, authReady: false, error: null });
  window.history.replaceState(null, "", "/auth/callback");
});

const at = (suffix: string) => `http://localhost:3000/auth/callback${suffix}`;

describe("sign-in completion", () => {
  it("exchanges a code once, cleans the URL, and follows a safe redirect", async () => {
    const path = await completeSignIn(at("?code=c1&state=s&redirect=%2Fdocuments%2F7"));
    expect(path).toBe("/documents/7");
    expect(window.location.search).toBe("?redirect=%2Fdocuments%2F7");
    expect(authStore.getState()).toMatchObject({ isAuthenticated: true, authReady: true, user: { id: "u1" } });
    expect(JSON.parse(sessionStorage.getItem(CONSUMED_CODES_KEY)!)).toEqual(["c1"]);

    // A reload of the same callback URL does not exchange the code again.
    await completeSignIn(at("?code=c1"));
    expect(identity.exchanged).toEqual(["c1"]);
  });

  it("ignores an unsafe redirect", async () => {
    expect(await completeSignIn(at("?code=c2&redirect=%2F%2Fevil.example"))).toBe("/documents");
  });

  it("joins one completion when the page mounts twice", async () => {
    const [a, b] = await Promise.all([completeSignIn(at("?code=c3")), completeSignIn(at("?code=c3"))]);
    expect([a, b]).toEqual(["/documents", "/documents"]);
    expect(identity.exchanged).toEqual(["c3"]);
  });

  it.each([
    ["recovery", "/login?error=reset_link_expired"],
    ["magiclink", "/login?error=link_expired"],
  ])("an expired %s link lands on %s", async (type, expected) => {
    expect(await completeSignIn(at(`?type=${type}#error=access_denied&error_code=otp_expired`))).toBe(expected);
  });

  it("accepts fragment tokens of a known link type and confirms the e-mail", async () => {
    const token = jwtFor("u2");
    const path = await completeSignIn(at(`#access_token=${token}&refresh_token=r2&type=magiclink`));
    expect(identity.installed).toEqual([token]);
    expect(path).toBe("/auth/confirm?success=1");
    expect(api.calls).toContain("POST /v1/auth/confirm");
    expect(window.location.hash).toBe("#type=magiclink");
  });

  it("refuses fragment tokens without a known type", async () => {
    const token = jwtFor("u2");
    expect(await completeSignIn(at(`#access_token=${token}&refresh_token=r2`))).toBe("/login");
    expect(await completeSignIn(at(`#access_token=${token}&refresh_token=r2&type=bogus`))).toBe("/login");
    expect(identity.installed).toEqual([]);
  });

  it("never replaces another account's session with fragment tokens", async () => {
    identity.session = { access_token: jwtFor("u1"), refresh_token: "r1", user: { id: "u1", app_metadata: { provider: "email" } } };
    authStore.setState({ accessToken: identity.session.access_token, user: profileOf("u1") as never, isAuthenticated: true });
    const path = await completeSignIn(at(`#access_token=${jwtFor("intruder")}&refresh_token=rx&type=magiclink`));
    expect(path).toBe("/documents");
    expect(identity.installed).toEqual([]);
    expect(identity.session?.user.id).toBe("u1");
    expect(authStore.getState()).toMatchObject({ isAuthenticated: true, user: { id: "u1" } });
  });
});
