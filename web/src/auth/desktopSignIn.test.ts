import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The server exchange and the session install are fakes; what is under test is which
// forwarded "kestro://auth" links the page accepts.
const server = vi.hoisted(() => ({ exchanged: [] as string[], installed: [] as string[] }));

vi.mock("../core/api/apiClient.ts", () => ({
  apiClient: {
    post: async (_path: string, body: { code: string }) => {
      server.exchanged.push(body.code);
      return { data: { data: { accessToken: `access-for-${body.code}`, refreshToken: "refresh" } } };
    },
  },
}));
vi.mock("./signIn.ts", () => ({
  installSession: async (pair: { accessToken: string }) => {
    server.installed.push(pair.accessToken);
  },
}));
vi.mock("../core/session/sessionCalls.ts", () => ({
  loadProfile: async () => {},
  reportSessionStarted: async () => ({ signupEventEligible: false }),
}));

import { startDesktopBrowserSignIn } from "../core/desktop/nativeBridge.ts";
import { authStore } from "../core/session/authStore.ts";
import { receiveDesktopCode } from "./desktopSignIn.ts";

async function startSignIn(): Promise<string> {
  let opened = "";
  window.__KESTRO_NATIVE__ = {
    invoke: async (_command, args) => {
      opened = (args as { url: string }).url;
      return null;
    },
  };
  await startDesktopBrowserSignIn({ entry: "login" });
  return new URL(opened).searchParams.get("state")!;
}

beforeEach(() => {
  server.exchanged = [];
  server.installed = [];
  authStore.setState({ accessToken: null, user: null });
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  delete window.__KESTRO_NATIVE__;
  sessionStorage.clear();
  vi.restoreAllMocks();
});

describe("desktop sign-in callbacks", () => {
  it("ignores a stray link with the wrong state and still signs in with the right one after it", async () => {
    const state = await startSignIn();
    expect(await receiveDesktopCode({ code: "forged", state: "someone-else" })).toBe(false);
    expect(await receiveDesktopCode({ code: "no-state", state: null })).toBe(false);
    expect(server.exchanged).toEqual([]);
    expect(await receiveDesktopCode({ code: "real", state })).toBe(true);
    expect(server.exchanged).toEqual(["real"]);
    expect(authStore.getState().accessToken).toBe("access-for-real");
  });

  it("accepts one callback per sign-in: a replay of the right link is ignored", async () => {
    const state = await startSignIn();
    expect(await receiveDesktopCode({ code: "real", state })).toBe(true);
    expect(await receiveDesktopCode({ code: "again", state })).toBe(false);
    expect(server.exchanged).toEqual(["real"]);
  });

  it("ignores every callback when no sign-in was started", async () => {
    expect(await receiveDesktopCode({ code: "unasked", state: "s" })).toBe(false);
    expect(server.exchanged).toEqual([]);
  });
});
