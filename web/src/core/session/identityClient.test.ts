import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// Which store the page's one identity client persists to: local storage in a browser
// (as before), the keychain through the shell's bridge inside the desktop shell.
const base64url = (value: unknown) => btoa(JSON.stringify(value)).replace(/=+$/, "");
const access = `${base64url({ alg: "HS256", typ: "JWT" })}.${base64url({
  sub: "u1",
  exp: Math.floor(Date.now() / 1000) + 3600,
})}.c2ln`;

beforeEach(() => {
  vi.resetModules();
  // A fresh module per test means a fresh client, which the identity client warns about.
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.stubGlobal(
    "fetch",
    vi.fn(async () =>
      new Response(JSON.stringify({ id: "u1", aud: "authenticated", app_metadata: {}, user_metadata: {} }), {
        status: 200,
        headers: { "content-type": "application/json" },
      }),
    ),
  );
});

afterEach(() => {
  delete window.__KESTRO_NATIVE__;
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function signIn() {
  const { identityClient } = await import("./identityClient.ts");
  const { error } = await identityClient().setSession({ access_token: access, refresh_token: "refresh-0" });
  expect(error).toBeNull();
}

function localStorageText(): string {
  return Object.keys(localStorage)
    .map((key) => `${key}=${localStorage.getItem(key)}`)
    .join("\n");
}

describe("identity client persistence", () => {
  it("keeps the browser's session in local storage", async () => {
    await signIn();
    expect(localStorageText()).toContain(access);
  });

  it("inside the shell writes the pair to the keychain and nothing token-shaped to local storage", async () => {
    const calls: Array<[string, unknown]> = [];
    window.__KESTRO_NATIVE__ = {
      invoke: async (command, args) => {
        calls.push([command, args]);
        return null;
      },
    };
    await signIn();
    expect(calls).toContainEqual(["keychain_set", { key: "kestro.jwt", value: access }]);
    expect(calls).toContainEqual(["keychain_set", { key: "kestro.refresh", value: "refresh-0" }]);
    expect(localStorageText()).not.toContain(access);
    expect(localStorageText()).not.toContain("refresh-0");
  });
});
