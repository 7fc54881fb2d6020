import { afterEach, describe, expect, it, vi } from "vitest";

// The server is a fake that records completions; what is under test is which links the
// desktop shell forwards complete a Mendeley connection, and how often.
const server = vi.hoisted(() => ({ completed: [] as string[] }));
vi.mock("../../core/api/apiClient.ts", () => ({
  apiClient: {
    post: async (_path: string, body: { state: string }) => {
      server.completed.push(body.state);
      return { data: { data: { connected: true } } };
    },
  },
}));

import { settingsDialog } from "../../account/index.ts";
import { listenForDesktopMendeleyReturn } from "./desktopMendeleyReturn.ts";
import { fakeShellEvents } from "../../core/desktop/fakeShellEvents.ts";

function fakeShell() {
  const send = fakeShellEvents();
  return (payload: unknown) => send("auth-callback", payload);
}

afterEach(() => {
  delete window.__KESTRO_NATIVE__;
  settingsDialog.close();
});

describe("Mendeley's return to the desktop app", () => {
  it("completes once per returned state, on the integrations section, and ignores other links", async () => {
    const forward = fakeShell();
    const stop = listenForDesktopMendeleyReturn();
    forward("kestro://auth?code=sign-in&state=x");
    forward("kestro://settings.example.com?mendeley_state=elsewhere");
    forward("https://settings?mendeley_state=web");
    forward("kestro://settings?tab=integrations");

    // The consent page's link opened twice (a double click in the browser).
    forward("kestro://settings?tab=integrations&mendeley_state=s1");
    forward("kestro://settings?tab=integrations&mendeley_state=s1");
    forward("KESTRO://Settings?tab=integrations&mendeley_state=s2");
    // The ignored links were forwarded first: had one been taken, it would be here too.
    await vi.waitFor(() => expect(server.completed).toEqual(["s1", "s2"]), { timeout: 8000 });
    expect(settingsDialog.store.getState()).toMatchObject({ open: true, props: { section: "integrations" } });
    stop();
  });
});
