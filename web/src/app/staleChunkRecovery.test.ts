import { describe, expect, it, vi } from "vitest";
import {
  RECOVERY_MARK_KEY,
  assetUrl,
  createStaleChunkRecovery,
  isChunkError,
  urlInMessage,
  type RecoveryEnv,
} from "./staleChunkRecovery.ts";

const ORIGIN = "https://app.example.test";
const js = (body = "", status = 200) => new Response(body, { status, headers: { "content-type": "text/javascript" } });
const notFound = () => new Response("Not found", { status: 404, headers: { "content-type": "text/plain" } });

interface FakeOptions {
  server?: Record<string, () => Response>;
  cache?: Record<string, () => Response>;
  online?: boolean;
  preloads?: string[];
  storageBroken?: boolean;
  recentReload?: boolean;
}

function fakeEnv(options: FakeOptions = {}) {
  let now = 1_000_000;
  const stored = new Map<string, string>();
  const requests: Array<{ url: string; cache: RequestCache | undefined }> = [];
  const env: RecoveryEnv = {
    fetch: vi.fn(async (url: string, init: RequestInit) => {
      requests.push({ url, cache: init.cache });
      if (init.cache === "only-if-cached") {
        const hit = options.cache?.[url];
        if (!hit) throw new TypeError("not cached");
        return hit();
      }
      const answer = options.server?.[url];
      if (!answer) throw new TypeError("Failed to fetch");
      return answer();
    }),
    reload: vi.fn(),
    now: () => now,
    isOnline: () => options.online ?? true,
    storage: () => ({
      getItem: (key: string) => {
        if (options.storageBroken) throw new Error("denied");
        return stored.get(key) ?? null;
      },
      setItem: (key: string, value: string) => {
        if (options.storageBroken) throw new Error("denied");
        stored.set(key, value);
      },
    }),
    isRecentReload: () => options.recentReload ?? false,
    preloadLinks: () => options.preloads ?? [],
    origin: () => ORIGIN,
    setTimeout: (callback: () => void, ms: number) => setTimeout(callback, ms),
  };
  return { env, requests, stored, advance: (ms: number) => (now += ms) };
}

const chunkError = (file: string) => new TypeError(`Failed to fetch dynamically imported module: ${ORIGIN}/assets/${file}`);

describe("recognising a stale chunk", () => {
  it.each([
    [new TypeError("Failed to fetch dynamically imported module: https://x/assets/a.js"), true],
    [new TypeError("error loading dynamically imported module"), true],
    [new TypeError("Importing a module script failed."), true],
    [new Error("Unable to preload CSS for /assets/a.css"), true],
    [new Error("Loading chunk 42 failed."), true],
    [new Error("Loading CSS chunk vendors failed"), true],
    [Object.assign(new Error("whatever"), { name: "ChunkLoadError" }), true],
    [new Error("Cannot read properties of undefined"), false],
    [null, false],
  ])("%s -> %s", (error, expected) => {
    expect(isChunkError(error)).toBe(expected);
  });

  it("takes only same-origin asset URLs and trims the sentence around them", () => {
    expect(urlInMessage("failed: https://app.example.test/assets/a-1.js.")).toBe("https://app.example.test/assets/a-1.js");
    expect(assetUrl("/assets/a.js#x", ORIGIN)).toBe(`${ORIGIN}/assets/a.js`);
    expect(assetUrl("https://cdn.example.test/assets/a.js", ORIGIN)).toBeNull();
    expect(assetUrl("/documents", ORIGIN)).toBeNull();
  });
});

describe("recovery", () => {
  it("reloads once when the server no longer has the chunk, and refuses a second reload within 60 s", async () => {
    const fake = fakeEnv({ server: { [`${ORIGIN}/assets/Page-old.js`]: notFound } });
    const recovery = createStaleChunkRecovery(fake.env);
    await expect(recovery.recoverFromLazyLoad(chunkError("Page-old.js"))).resolves.toBe("reloading");
    expect(fake.env.reload).toHaveBeenCalledTimes(1);
    expect(Number(fake.stored.get(RECOVERY_MARK_KEY))).toBeGreaterThan(0);

    // The stored mark guards a fresh page (a new recovery instance) as well.
    fake.advance(30_000);
    const afterReload = createStaleChunkRecovery(fake.env);
    await expect(afterReload.recoverFromRouter(chunkError("Page-old.js"))).resolves.toBe("refused");
    fake.advance(31_000);
    await expect(afterReload.recoverFromRouter(chunkError("Page-old.js"))).resolves.toBe("reloading");
    expect(fake.env.reload).toHaveBeenCalledTimes(2);
  });

  it("never reloads while offline", async () => {
    const fake = fakeEnv({ online: false, server: { [`${ORIGIN}/assets/Page-old.js`]: notFound } });
    const recovery = createStaleChunkRecovery(fake.env);
    await expect(recovery.recoverFromLazyLoad(chunkError("Page-old.js"))).resolves.toBe("unreachable");
    expect(fake.env.reload).not.toHaveBeenCalled();
  });

  it("does not reload when the server cannot be reached", async () => {
    const fake = fakeEnv({ server: {} });
    const recovery = createStaleChunkRecovery(fake.env);
    await expect(recovery.recoverFromRouter(chunkError("Page-old.js"))).resolves.toBe("unreachable");
    expect(fake.env.reload).not.toHaveBeenCalled();
  });

  it("asks the cache first for preloads, bypasses it for the failed chunk, and follows static imports", async () => {
    const fake = fakeEnv({
      preloads: [`${ORIGIN}/assets/vendor.js`, "https://cdn.example.test/assets/x.js"],
      cache: { [`${ORIGIN}/assets/vendor.js`]: () => js() },
      server: {
        [`${ORIGIN}/assets/Page.js`]: () => js('import{a}from"./shared-1.js";import "./side.js";'),
        [`${ORIGIN}/assets/shared-1.js`]: notFound,
      },
    });
    const recovery = createStaleChunkRecovery(fake.env);
    await expect(recovery.recoverFromLazyLoad(chunkError("Page.js"))).resolves.toBe("reloading");
    const asked = fake.requests.map((r) => `${r.cache} ${r.url.replace(ORIGIN, "")}`);
    expect(asked).toEqual(
      expect.arrayContaining([
        "no-store /assets/Page.js",
        "only-if-cached /assets/vendor.js",
        "only-if-cached /assets/shared-1.js",
        "no-store /assets/shared-1.js",
        "no-store /assets/side.js",
      ]),
    );
    expect(asked).not.toContain("only-if-cached /assets/Page.js");
    expect(asked.some((line) => line.includes("cdn.example.test"))).toBe(false);
  });

  it("shares one check and one reload between errors of the same burst", async () => {
    const fake = fakeEnv({
      server: { [`${ORIGIN}/assets/A.js`]: notFound, [`${ORIGIN}/assets/B.js`]: notFound },
    });
    const recovery = createStaleChunkRecovery(fake.env);
    const answers = await Promise.all([
      recovery.recoverFromLazyLoad(chunkError("A.js")),
      recovery.recoverFromRouter(chunkError("B.js")),
    ]);
    expect(answers).toEqual(["reloading", "reloading"]);
    expect(fake.env.reload).toHaveBeenCalledTimes(1);
    expect(fake.requests.map((r) => r.url)).toContain(`${ORIGIN}/assets/B.js`);
  });

  it("with storage unavailable, keeps the in-memory guard and refuses when this load is itself a fresh reload", async () => {
    const server = { [`${ORIGIN}/assets/P.js`]: notFound };
    const fresh = fakeEnv({ storageBroken: true, server });
    const recovery = createStaleChunkRecovery(fresh.env);
    await expect(recovery.recoverFromLazyLoad(chunkError("P.js"))).resolves.toBe("reloading");
    await new Promise((r) => setTimeout(r, 0));
    await expect(recovery.recoverFromLazyLoad(chunkError("P.js"))).resolves.toBe("refused");

    const looping = fakeEnv({ storageBroken: true, recentReload: true, server });
    await expect(createStaleChunkRecovery(looping.env).recoverFromLazyLoad(chunkError("P.js"))).resolves.toBe("refused");
    expect(looping.env.reload).not.toHaveBeenCalled();
  });

  it("ignores router errors that are not about chunks", async () => {
    const fake = fakeEnv();
    const recovery = createStaleChunkRecovery(fake.env);
    await expect(recovery.recoverFromRouter(new Error("render failed"))).resolves.toBe("refused");
    expect(fake.env.fetch).not.toHaveBeenCalled();
  });

  it("manual reload reloads even right after a recovery reload", async () => {
    const fake = fakeEnv({ server: { [`${ORIGIN}/assets/P.js`]: notFound } });
    const recovery = createStaleChunkRecovery(fake.env);
    await recovery.recoverFromLazyLoad(chunkError("P.js"));
    await recovery.manualReload(chunkError("P.js"));
    expect(fake.env.reload).toHaveBeenCalledTimes(2);
  });
});
