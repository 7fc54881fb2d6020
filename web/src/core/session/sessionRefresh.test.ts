import { beforeEach, describe, expect, it, vi } from "vitest";
import { AuthApiError, AuthRetryableFetchError } from "@supabase/auth-js";
import { authStore } from "./authStore.ts";
import { createSessionRefresh, isRefreshRejection, type RefreshOutcome } from "./sessionRefresh.ts";
import type { UserProfile } from "./userProfile.ts";

const profile = (id: string) => ({ id, email: `${id}@x.test`, plan: "free" }) as UserProfile;

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function setup() {
  const gate = deferred<RefreshOutcome>();
  const refresh = vi.fn(() => gate.promise);
  const localSignOut = vi.fn(async () => {});
  const sessionRefresh = createSessionRefresh({ store: authStore, refresh, localSignOut });
  return { gate, refresh, localSignOut, sessionRefresh };
}

beforeEach(() => {
  authStore.setState({ user: profile("u1"), accessToken: "old", isAuthenticated: true, authReady: true });
});

describe("sessionRefresh", () => {
  it("shares one refresh between concurrent callers and installs the new token", async () => {
    const { gate, refresh, sessionRefresh } = setup();
    const both = Promise.all([sessionRefresh(), sessionRefresh()]);
    gate.resolve({ token: "new" });
    expect(await both).toEqual(["new", "new"]);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(authStore.getState().accessToken).toBe("new");
  });

  it("signs out when the identity service rejects the refresh token", async () => {
    const { gate, localSignOut, sessionRefresh } = setup();
    const result = sessionRefresh();
    gate.resolve({ token: null, rejected: true });
    expect(await result).toBeNull();
    expect(localSignOut).toHaveBeenCalledTimes(1);
    expect(authStore.getState()).toMatchObject({ user: null, accessToken: null, isAuthenticated: false });
  });

  it("keeps the session when the refresh failed on the way (dropped connection, 5xx)", async () => {
    const { gate, localSignOut, sessionRefresh } = setup();
    const result = sessionRefresh();
    gate.resolve({ token: null, rejected: false });
    expect(await result).toBeNull();
    expect(localSignOut).not.toHaveBeenCalled();
    expect(authStore.getState()).toMatchObject({ accessToken: "old", isAuthenticated: true });
  });

  it("drops the outcome when another account signed in meanwhile", async () => {
    const { gate, localSignOut, sessionRefresh } = setup();
    const result = sessionRefresh();
    authStore.setState({ user: profile("u2"), accessToken: "other" });
    gate.resolve({ token: null, rejected: true });
    expect(await result).toBeNull();
    expect(localSignOut).not.toHaveBeenCalled();
    expect(authStore.getState()).toMatchObject({ accessToken: "other", user: { id: "u2" } });
  });

  it("starts a new refresh for a new token once the first finished", async () => {
    const { gate, refresh, sessionRefresh } = setup();
    const first = sessionRefresh();
    gate.resolve({ token: "new" });
    await first;
    void sessionRefresh();
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["a rejected refresh token (400)", new AuthApiError("Invalid Refresh Token", 400, "refresh_token_not_found"), true],
    ["a dropped connection", new AuthRetryableFetchError("Failed to fetch", 0), false],
    ["a gateway error", new AuthRetryableFetchError("Bad gateway", 502), false],
    ["a server error", new AuthApiError("boom", 500, "unexpected_failure"), false],
  ])("classifies %s", (_name, error, rejected) => {
    expect(isRefreshRejection(error)).toBe(rejected);
  });
});
