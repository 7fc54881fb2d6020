import { describe, expect, it, vi } from "vitest";
import { openBillingPortal, type PortalDeps } from "./portal.ts";

function fakeWindow() {
  const written: string[] = [];
  return {
    opener: {} as unknown,
    document: { write: (html: string) => written.push(html), close: () => {} },
    written,
  };
}

function deps(over: Partial<PortalDeps> & { answer?: { url: string | null; message: string | null } } = {}) {
  const win = fakeWindow();
  const d: PortalDeps = {
    fetchPortal: async () => over.answer ?? { url: "https://portal.example/session/1", message: null },
    gate: (url) => (url.startsWith("https://portal.example/") ? url : null),
    desktop: () => false,
    openExternal: vi.fn(async () => true),
    openWindow: () => win as unknown as Window,
    ...over,
  };
  return { d, win };
}

describe("billing portal", () => {
  it.each([
    ["no URL: the server's message", { answer: { url: null, message: "No subscription to manage." } }, { kind: "no_url", message: "No subscription to manage." }],
    ["a URL the gate refuses counts as none", { answer: { url: "https://evil.example/x", message: null } }, { kind: "no_url", message: null }],
    ["a blocked window: the address to open by hand", { openWindow: () => null }, { kind: "blocked", url: "https://portal.example/session/1" }],
    [
      "a failed request: its message",
      { fetchPortal: async () => Promise.reject(new Error("Service unavailable")) },
      { kind: "error", message: "Service unavailable" },
    ],
  ])("%s", async (_name, over, outcome) => {
    expect(await openBillingPortal(deps(over as Partial<PortalDeps>).d)).toEqual(outcome);
  });

  it("opens a window, then cuts its opener and sends it on without a referrer", async () => {
    const { d, win } = deps();
    expect(await openBillingPortal(d)).toEqual({ kind: "opened", url: "https://portal.example/session/1" });
    expect(win.opener).toBe(null);
    expect(win.written.join("")).toContain('content="no-referrer"');
    expect(win.written.join("")).toContain("url=https://portal.example/session/1");
  });

  it("escapes the address it writes into the window", async () => {
    const { d, win } = deps({ answer: { url: 'https://portal.example/a"><script>', message: null } });
    await openBillingPortal(d);
    expect(win.written.join("")).not.toContain("<script>");
  });

  it("in the shell opens the system browser and no window", async () => {
    const openWindow = vi.fn(() => null);
    const { d } = deps({ desktop: () => true, openWindow });
    expect(await openBillingPortal(d)).toEqual({ kind: "opened", url: "https://portal.example/session/1" });
    expect(d.openExternal).toHaveBeenCalledWith("https://portal.example/session/1");
    expect(openWindow).not.toHaveBeenCalled();
  });
});
