import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { GoTrueClient } from "@supabase/auth-js";
import { desktopSessionStorage, sessionFromTokens, type TokenVault } from "./desktopSessionStorage.ts";

// The real identity client runs on the desktop storage; only its network and the
// keychain are fakes. Each "start" is a new client and a new storage over the same
// keychain and the same local storage, as after quitting and reopening the app.
const KEY = "sb-127-auth-token";
const base64url = (value: unknown) =>
  btoa(JSON.stringify(value)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
const jwt = (sub: string, expInSeconds: number, jti: string) =>
  `${base64url({ alg: "HS256", typ: "JWT" })}.${base64url({
    sub,
    email: `${sub}@kestro.test`,
    aud: "authenticated",
    role: "authenticated",
    exp: Math.floor(Date.now() / 1000) + expInSeconds,
    jti,
  })}.c2lnbmF0dXJl`;

function fakeKeychain(options: { failWrites?: boolean } = {}) {
  const items = new Map<string, string>();
  const vault: TokenVault & { items: Map<string, string>; reads: number } = {
    items,
    reads: 0,
    async read() {
      vault.reads += 1;
      const access = items.get("kestro.jwt");
      const refresh = items.get("kestro.refresh");
      return access && refresh ? { access, refresh } : null;
    },
    async write(access, refresh) {
      if (options.failWrites) return false;
      items.set("kestro.jwt", access);
      items.set("kestro.refresh", refresh);
      return true;
    },
    async remove() {
      items.clear();
    },
  };
  return vault;
}

interface FakeServer {
  fetch: typeof fetch;
  refreshedWith: string[];
}

function fakeIdentityServer(): FakeServer {
  const refreshedWith: string[] = [];
  let issued = 0;
  const answer = (body: unknown) =>
    new Response(JSON.stringify(body), { status: 200, headers: { "content-type": "application/json" } });
  const user = { id: "u1", aud: "authenticated", email: "u1@kestro.test", app_metadata: {}, user_metadata: {}, created_at: "" };
  const fetchImpl = (async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input);
    if (url.includes("/token?grant_type=refresh_token")) {
      refreshedWith.push(JSON.parse(String(init?.body)).refresh_token);
      issued += 1;
      return answer({
        access_token: jwt("u1", 3600, `refreshed-${issued}`),
        refresh_token: `refresh-${issued}`,
        token_type: "bearer",
        expires_in: 3600,
        expires_at: Math.floor(Date.now() / 1000) + 3600,
        user,
      });
    }
    if (url.endsWith("/user")) return answer(user);
    if (url.includes("/logout")) return new Response(null, { status: 204 });
    return new Response("{}", { status: 404 });
  }) as typeof fetch;
  return { fetch: fetchImpl, refreshedWith };
}

function start(vault: TokenVault, server: FakeServer) {
  return new GoTrueClient({
    url: "http://127.0.0.1:8787/auth/v1",
    storageKey: KEY,
    storage: desktopSessionStorage(KEY, vault, localStorage),
    autoRefreshToken: false,
    persistSession: true,
    detectSessionInUrl: false,
    fetch: server.fetch,
  });
}

/** Every local-storage key and value, as one text to search for token material. */
function everythingOnDisk(): string {
  let all = "";
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i)!;
    all += key + "=" + localStorage.getItem(key) + "\n";
  }
  return all;
}

beforeEach(() => {
  // Each start is its own client; the identity client warns about several in one page.
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("the identity session inside the desktop shell", () => {
  it("keeps a signed-in session in the keychain only and reads it back at the next start", async () => {
    const vault = fakeKeychain();
    const server = fakeIdentityServer();
    const access = jwt("u1", 3600, "first");
    const first = start(vault, server);
    const { error } = await first.setSession({ access_token: access, refresh_token: "refresh-0" });
    expect(error).toBeNull();
    expect(vault.items.get("kestro.jwt")).toBe(access);
    expect(vault.items.get("kestro.refresh")).toBe("refresh-0");
    expect(everythingOnDisk()).not.toContain(access);
    expect(everythingOnDisk()).not.toContain("refresh-0");

    const restarted = start(vault, server);
    const { data } = await restarted.getSession();
    expect(data.session?.access_token).toBe(access);
    expect(data.session?.refresh_token).toBe("refresh-0");
    expect(data.session?.user.id).toBe("u1");
    expect(server.refreshedWith).toEqual([]);
  });

  it("refreshes a pair that ran out while the app was closed and stores the new pair in the keychain", async () => {
    const vault = fakeKeychain();
    vault.items.set("kestro.jwt", jwt("u1", -30, "stale"));
    vault.items.set("kestro.refresh", "refresh-old");
    const server = fakeIdentityServer();
    const client = start(vault, server);
    const { data } = await client.getSession();
    expect(server.refreshedWith).toEqual(["refresh-old"]);
    expect(data.session?.refresh_token).toBe("refresh-1");
    expect(vault.items.get("kestro.refresh")).toBe("refresh-1");
    expect(vault.items.get("kestro.jwt")).toBe(data.session?.access_token);
    expect(everythingOnDisk()).not.toContain("refresh-1");
  });

  it("moves a session left in local storage by an earlier version into the keychain and off the disk", async () => {
    const vault = fakeKeychain();
    const access = jwt("u1", 3600, "legacy");
    localStorage.setItem(KEY, sessionFromTokens(access, "refresh-legacy"));
    localStorage.setItem("kestro-ui", "{}");
    const client = start(vault, fakeIdentityServer());
    const { data } = await client.getSession();
    expect(data.session?.access_token).toBe(access);
    expect(vault.items.get("kestro.jwt")).toBe(access);
    expect(vault.items.get("kestro.refresh")).toBe("refresh-legacy");
    expect(localStorage.getItem(KEY)).toBeNull();
    expect(localStorage.getItem("kestro-ui")).toBe("{}");
  });

  it("leaves the old copy where it is while the keychain refuses it, so the session is not lost", async () => {
    const vault = fakeKeychain({ failWrites: true });
    const access = jwt("u1", 3600, "legacy");
    localStorage.setItem(KEY, sessionFromTokens(access, "refresh-legacy"));
    const { data } = await start(vault, fakeIdentityServer()).getSession();
    expect(data.session?.access_token).toBe(access);
    expect(localStorage.getItem(KEY)).not.toBeNull();
  });

  it("prefers the keychain's pair (the overlay may have refreshed it) and still clears the old copy", async () => {
    const vault = fakeKeychain();
    const current = jwt("u1", 3600, "overlay");
    vault.items.set("kestro.jwt", current);
    vault.items.set("kestro.refresh", "refresh-overlay");
    localStorage.setItem(KEY, sessionFromTokens(jwt("u1", 3600, "old"), "refresh-old"));
    const { data } = await start(vault, fakeIdentityServer()).getSession();
    expect(data.session?.access_token).toBe(current);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("removes both keychain items when the session ends, and the next start is signed out", async () => {
    const vault = fakeKeychain();
    const server = fakeIdentityServer();
    const client = start(vault, server);
    await client.setSession({ access_token: jwt("u1", 3600, "a"), refresh_token: "refresh-0" });
    await client.signOut({ scope: "local" });
    expect(vault.items.size).toBe(0);
    const { data } = await start(vault, server).getSession();
    expect(data.session).toBeNull();
  });

  it("asks the keychain once however many reads the identity client makes at start", async () => {
    const vault = fakeKeychain();
    vault.items.set("kestro.jwt", jwt("u1", 3600, "a"));
    vault.items.set("kestro.refresh", "r");
    const storage = desktopSessionStorage(KEY, vault, localStorage);
    const reads = await Promise.all([storage.getItem(KEY), storage.getItem(KEY), storage.getItem(KEY)]);
    expect(new Set(reads).size).toBe(1);
    expect(vault.reads).toBe(1);
  });
});
