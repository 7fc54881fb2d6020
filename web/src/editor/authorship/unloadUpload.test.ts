import { afterEach, describe, expect, it, vi } from "vitest";
import { sendEventsOnUnload } from "./useAuthorshipRecorder.ts";
import { authStore } from "../../core/session/authStore.ts";
import type { AuthorshipEvent } from "./eventCapture.ts";

const event = { id: "e1" } as AuthorshipEvent;

afterEach(() => authStore.setState({ accessToken: null }));

describe("the upload as the page goes away", () => {
  it("sends a keep-alive POST with the bearer token and no cookies", () => {
    authStore.setState({ accessToken: "tok" });
    const fetchImpl = vi.fn(async () => new Response(null, { status: 200 }));
    expect(sendEventsOnUnload([event], fetchImpl as unknown as typeof fetch)).toBe(true);
    const [url, init] = fetchImpl.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toMatch(/\/v1\/authorship\/events\/batch$/);
    expect(init).toMatchObject({ method: "POST", keepalive: true, credentials: "omit", body: JSON.stringify({ events: [event] }) });
    expect((init.headers as Record<string, string>).Authorization).toBe("Bearer tok");
  });

  it.each([
    { what: "signed out", token: null, fetchImpl: vi.fn(), want: false },
    { what: "no fetch in the webview", token: "tok", fetchImpl: null, want: false },
    {
      what: "a fetch that throws as it starts",
      token: "tok",
      fetchImpl: vi.fn(() => {
        throw new TypeError("refused");
      }),
      want: false,
    },
  ])("reports it did not send when $what, so the caller posts normally", ({ token, fetchImpl, want }) => {
    authStore.setState({ accessToken: token });
    expect(sendEventsOnUnload([event], fetchImpl as unknown as typeof fetch | null)).toBe(want);
  });

  it("counts an empty list as sent", () => {
    expect(sendEventsOnUnload([], null)).toBe(true);
  });
});
