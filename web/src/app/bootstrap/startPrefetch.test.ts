// What a start loads while the session is restored: a signed-in start at "/" looks up
// the last document beside the profile (not after the layout's first render) and loads
// its code and text as soon as it is known; a signed-out start loads the sign-in page
// and none of the signed-in code.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({
  session: null as { access_token: string; expires_at: number } | null,
  preloaded: [] as string[],
  lookups: 0,
  prefetched: [] as unknown[],
}));

vi.mock("../../core/session/identityClient.ts", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  identityClient: () => ({ getSession: async () => ({ data: { session: calls.session } }), refreshSession: vi.fn() }),
}));
// The profile never answers: nothing of the landing may wait for it.
vi.mock("../../core/session/sessionCalls.ts", () => ({ loadProfile: () => new Promise(() => undefined) }));
vi.mock("../deps.ts", () => ({
  findLastOwnDocument: async () => {
    calls.lookups++;
    return { id: "doc-7" };
  },
  appQueryClient: { prefetchQuery: async (query: { queryKey: unknown }) => void calls.prefetched.push(query.queryKey) },
}));
vi.mock("../routes.tsx", () => ({
  AppLayoutPage: { preload: () => calls.preloaded.push("layout") },
  routePage: (path: string) => ({ preload: () => calls.preloaded.push(path) }),
}));

async function start(path: string) {
  window.history.replaceState(null, "", path);
  const prefetch = await import("./prefetch.ts");
  const { runAuthBootstrap } = await import("../../core/session/runAuthBootstrap.ts");
  prefetch.prefetchBeforeRender();
  void runAuthBootstrap();
  await vi.waitFor(() => expect(calls.preloaded.length).toBeGreaterThan(0));
  await new Promise((resolve) => setTimeout(resolve, 0));
  return prefetch;
}

beforeEach(() => {
  vi.resetModules();
  Object.assign(calls, { session: null, preloaded: [], lookups: 0, prefetched: [] });
});
afterEach(() => window.history.replaceState(null, "", "/"));

describe("a start, while the session is restored", () => {
  it("signed in at /: the last document's lookup, code and text start before the profile answers, looked up once", async () => {
    calls.session = { access_token: "token", expires_at: Date.now() / 1000 + 3_600 };
    const prefetch = await start("/");
    expect(calls.preloaded).toEqual(["layout", "/documents/:documentId"]);
    expect(calls.prefetched).toEqual([["documents", "detail", "doc-7"]]);
    // The landing page takes the lookup already made; a later showing of "/" makes its own.
    await expect(prefetch.takeLandingLookup()).resolves.toEqual({ id: "doc-7" });
    expect(prefetch.takeLandingLookup()).toBeNull();
    expect(calls.lookups).toBe(1);
  });

  it("signed in at a document: its code and text start at once, no landing lookup", async () => {
    calls.session = { access_token: "token", expires_at: Date.now() / 1000 + 3_600 };
    const prefetch = await start("/documents/doc-3");
    expect(calls.preloaded).toEqual(["layout", "/documents/:documentId"]);
    expect(calls.prefetched).toEqual([["documents", "detail", "doc-3"]]);
    expect(prefetch.takeLandingLookup()).toBeNull();
    expect(calls.lookups).toBe(0);
  });

  it("signed out: the sign-in page, and none of the signed-in code or requests", async () => {
    await start("/");
    expect(calls.preloaded).toEqual(["/login"]);
    expect(calls.lookups).toBe(0);
    expect(calls.prefetched).toEqual([]);
  });
});
