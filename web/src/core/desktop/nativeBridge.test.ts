import { afterEach, describe, expect, it, vi } from "vitest";
import {
  consumeDesktopState,
  deleteMirroredTokens,
  isExternalLink,
  listenAuthCallback,
  mirrorTokens,
  onBeforeQuit,
  openExternal,
  randomState,
  setWindowBackground,
  readMirroredTokens,
  startDesktopBrowserSignIn,
  toInAppPath,
} from "./nativeBridge.ts";

function fakeShell(failing: string[] = [], keychain: Record<string, string> = {}) {
  const calls: Array<[string, unknown]> = [];
  const listeners = new Map<string, (payload: unknown) => unknown>();
  window.__KESTRO_NATIVE__ = {
    invoke: async (command, args) => {
      calls.push([command, args]);
      if (failing.includes(command)) throw new Error("keychain locked");
      if (command === "keychain_get") return keychain[(args as { key: string }).key] ?? null;
      return null;
    },
    listen: (event, handler) => {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    },
  };
  return { calls, emit: (event: string, payload: unknown) => listeners.get(event)?.(payload) };
}

afterEach(() => {
  delete window.__KESTRO_NATIVE__;
  sessionStorage.clear();
  vi.restoreAllMocks();
});

describe("native bridge outside the shell", () => {
  it("does nothing and logs nothing", async () => {
    const warn = vi.spyOn(console, "warn");
    expect(await openExternal("https://example.com")).toBe(false);
    expect(await startDesktopBrowserSignIn()).toBe(false);
    await mirrorTokens("a", "r");
    const handler = vi.fn(async () => {});
    onBeforeQuit(handler)();
    expect(handler).not.toHaveBeenCalled();
    expect(warn).not.toHaveBeenCalled();
  });
});

describe("before the shell quits", () => {
  it("answers once every handler has settled, whether it saved, failed or threw", async () => {
    const shell = fakeShell();
    const done: string[] = [];
    let finishSlow: () => void = () => {};
    const stops = [
      onBeforeQuit(() => new Promise<void>((resolve) => (finishSlow = () => (done.push("slow"), resolve())))),
      onBeforeQuit(async () => {
        done.push("rejected");
        throw new Error("server refused");
      }),
      onBeforeQuit((() => {
        done.push("threw");
        throw new Error("bug");
      }) as () => Promise<void>),
    ];
    let answered = false;
    const answer = Promise.resolve(shell.emit("before-quit", null)).then(() => (answered = true));
    await Promise.resolve();
    await Promise.resolve();
    expect(done).toEqual(["rejected", "threw"]);
    expect(answered).toBe(false);
    finishSlow();
    await answer;
    expect(done).toEqual(["rejected", "threw", "slow"]);
    for (const stop of stops) stop();
  });

  it("forgets a handler once it is unregistered, and stops listening after the last", async () => {
    const shell = fakeShell();
    const first = vi.fn(async () => {});
    const second = vi.fn(async () => {});
    const stopFirst = onBeforeQuit(first);
    const stopSecond = onBeforeQuit(second);
    stopFirst();
    await shell.emit("before-quit", null);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
    stopSecond();
    expect(shell.emit("before-quit", null)).toBeUndefined();
  });
});

describe("native bridge in the shell", () => {
  it("hands the shell the page's background only as a #rrggbb colour", async () => {
    const shell = fakeShell();
    for (const color of ["#0e1412", "rgb(14, 20, 18)", "", "#0e1412; x"]) await setWindowBackground(color);
    expect(shell.calls).toEqual([["set_window_background", { color: "#0e1412" }]]);
  });

  it("opens /overlay-auth with a random state that only the matching callback consumes", async () => {
    const shell = fakeShell();
    expect(await startDesktopBrowserSignIn({ entry: "login" })).toBe(true);
    const [command, args] = shell.calls[0]!;
    expect(command).toBe("open_external");
    const url = new URL((args as { url: string }).url);
    expect(url.pathname).toBe("/overlay-auth");
    expect(url.searchParams.get("redirect_uri")).toBe("kestro://auth");
    const state = url.searchParams.get("state");
    expect(state).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(consumeDesktopState("a stray link's state")).toBe(false);
    expect(consumeDesktopState(null)).toBe(false);
    expect(consumeDesktopState(state)).toBe(true);
    expect(consumeDesktopState(state)).toBe(false);
  });

  it("takes the state from the system's random source, never the clock", () => {
    vi.spyOn(Date, "now").mockReturnValue(1234);
    const a = randomState();
    const b = randomState();
    expect(a).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(a).not.toBe(b);
    expect(a).not.toContain("1234");
  });

  it("writes the access token then the refresh token, and logs a failed write without throwing", async () => {
    const shell = fakeShell(["keychain_delete"]);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await mirrorTokens("acc", "ref")).toBe(true);
    expect(await mirrorTokens("", "ref2")).toBe(true);
    await deleteMirroredTokens();
    expect(shell.calls).toEqual([
      ["keychain_set", { key: "kestro.jwt", value: "acc" }],
      ["keychain_set", { key: "kestro.refresh", value: "ref" }],
      ["keychain_set", { key: "kestro.refresh", value: "ref2" }],
      ["keychain_delete", { key: "kestro.jwt" }],
      ["keychain_delete", { key: "kestro.refresh" }],
    ]);
    expect(warn).toHaveBeenCalledWith("[nativeBridge] keychain_delete failed", "kestro.jwt");
  });

  it("reads the token pair back only when both items hold one", async () => {
    fakeShell([], { "kestro.jwt": "acc", "kestro.refresh": "ref" });
    expect(await readMirroredTokens()).toEqual({ access: "acc", refresh: "ref" });
    fakeShell([], { "kestro.jwt": "acc" });
    expect(await readMirroredTokens()).toBeNull();
    fakeShell(["keychain_get"], { "kestro.jwt": "acc", "kestro.refresh": "ref" });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await readMirroredTokens()).toBeNull();
    expect(warn).toHaveBeenCalledWith("[nativeBridge] keychain_get failed", "kestro.jwt");
  });

  it("passes only auth-callback URLs that carry a code", () => {
    const shell = fakeShell();
    const seen: unknown[] = [];
    listenAuthCallback((c) => seen.push(c));
    shell.emit("auth-callback", "kestro://auth?code=abc&state=s1");
    shell.emit("auth-callback", "kestro://auth?state=s1");
    shell.emit("auth-callback", { url: "kestro://auth?code=x" });
    shell.emit("auth-callback", "kestro://auth?code=def");
    expect(seen).toEqual([
      { code: "abc", state: "s1" },
      { code: "def", state: null },
    ]);
  });
});

describe("links", () => {
  it.each([
    ["/documents", "/documents", false],
    ["//evil.example/x", null, true],
    [`${window.location.origin}/billing?x=1#y`, "/billing?x=1#y", false],
    ["http://127.0.0.1:8787/documents", "/documents", false],
    ["http://127.0.0.1:3000/documents", null, true],
    ["http://localhost:8080/", null, true],
    ["https://app.kestro.ai/documents/d1", "/documents/d1", false],
    ["http://app.kestro.ai/documents/d1", null, true],
    ["https://elsewhere.example/page", null, true],
    ["kestro-app://app/settings", "/settings", false],
  ])("%s", (href, inApp, external) => {
    expect(toInAppPath(href)).toBe(inApp);
    expect(isExternalLink(href)).toBe(external);
  });

  it("treats mailto as external and other schemes and anchors as not", () => {
    expect(isExternalLink("mailto:help@kestro.ai")).toBe(true);
    expect(isExternalLink("#top")).toBe(false);
    expect(isExternalLink("javascript:alert(1)")).toBe(false);
    expect(isExternalLink("")).toBe(false);
  });
});
