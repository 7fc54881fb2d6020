import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import { createApiClient, type ApiClientDeps, type SessionView } from "./apiClient.ts";
import { createApiHealthStore } from "./apiHealthStore.ts";
import { ApiError, apiErrorCode, isRetryable } from "./apiError.ts";
import { createFailureReporter, type FailedCall } from "./failureReports.ts";
import { pathRules } from "./pathRules.ts";
import { queryKeys } from "./queryKeys.ts";

// What the language and documents areas register about their paths.
const paths = pathRules(() => [
  { metered: ["/v1/translate", "/v1/grammar/scan"] },
  { shareAuth: [{ path: /\/share\/[0-9a-f]{64}\/review-threads(?:\/|$)/i, codes: ["SHARE_PASSWORD_REQUIRED", "SHARE_SESSION_INVALID"] }] },
]);

type Reply = { status: number; body?: unknown; headers?: Record<string, string> } | "drop" | ((init: RequestInit) => Reply | Promise<Reply>);

function jwt(claims: Record<string, unknown>): string {
  const enc = (o: unknown) => btoa(JSON.stringify(o)).replace(/=+$/, "").replace(/\+/g, "-").replace(/\//g, "_");
  return `${enc({ alg: "HS256" })}.${enc(claims)}.sig`;
}

function setup(overrides: Partial<ApiClientDeps> = {}) {
  const replies: Reply[] = [];
  const sent: Array<{ url: string; init: RequestInit; auth: string | null }> = [];
  const session: SessionView = { userId: "u1", plan: "free", accessToken: "plain-token" };
  const reports: FailedCall[] = [];
  const health = createApiHealthStore(() => Date.now());
  const queryClient = new QueryClient();
  const fetchFake = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const headers = new Headers(init?.headers);
    sent.push({ url: String(input), init: init ?? {}, auth: headers.get("authorization") });
    let reply = replies.shift() ?? { status: 200, body: { data: null } };
    while (typeof reply === "function") reply = await reply(init ?? {});
    if (reply === "drop") throw new TypeError("Failed to fetch");
    return new Response(reply.body === undefined ? null : JSON.stringify(reply.body), {
      status: reply.status,
      headers: reply.headers,
    });
  });
  const deps: ApiClientDeps = {
    baseUrl: "http://api.test",
    fetch: fetchFake as unknown as typeof fetch,
    health,
    queryClient,
    session: () => ({ ...session }),
    identityToken: async () => "identity-token",
    sessionRefresh: async () => null,
    report: (call) => reports.push(call),
    now: () => Date.now(),
    paths,
    ...overrides,
  };
  const client = createApiClient(deps);
  return { client, replies, sent, session, reports, health, queryClient, fetchFake };
}

beforeEach(() => {
  sessionStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("request shape", () => {
  it("joins a /v1 base without doubling, adds params, theme and bearer headers, and returns the envelope", async () => {
    const { client, replies, sent } = setup({ baseUrl: "http://api.test/v1/" });
    replies.push({ status: 200, body: { data: { plan: "pro" }, meta: { total: 3 } } });
    const res = await client.get<{ data: { plan: string }; meta: { total: number } }>("/v1/quota", {
      params: { a: 1, skip: undefined },
    });
    expect(sent[0]!.url).toBe("http://api.test/v1/quota?a=1");
    expect(sent[0]!.auth).toBe("Bearer plain-token");
    expect(new Headers(sent[0]!.init.headers).get("x-kestro-theme")).toBe("light");
    expect(sent[0]!.init.credentials).toBe("omit");
    expect(res.data).toEqual({ data: { plan: "pro" }, meta: { total: 3 } });
  });

  it("sends keep-alive only when asked, for a save that must outlive the page", async () => {
    const { client, sent } = setup();
    await client.put("/v1/documents/d1", { content: "x" }, { keepalive: true });
    await client.put("/v1/documents/d1", { content: "x" });
    expect(sent.map((s) => s.init.keepalive)).toEqual([true, undefined]);
  });

  it("turns a 2xx answer that cannot be read (cut short) into an unknown outcome, with the server still counted reachable", async () => {
    const { client, replies, health, fetchFake } = setup();
    fetchFake.mockImplementationOnce(async () => new Response('{"data":{"id":"d1","conte', { status: 200, headers: { "content-type": "application/json" } }));
    const error = await client.patch("/v1/documents/d1", { content: "x" }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect([(error as ApiError).status, apiErrorCode(error), isRetryable(error)]).toEqual([0, "UNREADABLE_ANSWER", true]);
    expect(health.getState().reachable).toBe(true);
    // An error answer that is not JSON keeps its text.
    fetchFake.mockImplementationOnce(async () => new Response("<html>Bad gateway</html>", { status: 502 }));
    const gateway = (await client.get("/v1/x").catch((e: unknown) => e)) as ApiError;
    expect([gateway.status, gateway.body]).toEqual([502, "<html>Bad gateway</html>"]);
  });

  it("lets the browser set the multipart boundary", async () => {
    const { client, sent } = setup();
    const form = new FormData();
    form.append("file", new Blob(["x"]), "x.txt");
    await client.post("/v1/upload", form, { headers: { "content-type": "application/json" } });
    const headers = new Headers(sent[0]!.init.headers);
    expect(headers.get("content-type")).toBeNull();
    expect(sent[0]!.init.body).toBe(form);
  });

  it.each([
    ["a token with 30 s left is replaced by the identity client's token", 30, "Bearer identity-token"],
    ["a token with 10 minutes left is sent as it is", 600, "own"],
    ["a token without a readable exp is sent as it is", null, "own"],
  ])("%s", async (_name, secondsLeft, expected) => {
    const token = secondsLeft === null ? "not-a-jwt" : jwt({ exp: Math.floor(Date.now() / 1000) + secondsLeft });
    const { client, sent, session } = setup();
    session.accessToken = token;
    await client.get("/v1/auth/me");
    expect(sent[0]!.auth).toBe(expected === "own" ? `Bearer ${token}` : expected);
  });

  it("asks the identity client when the store holds no token, and sends none when it has none", async () => {
    const { client, sent, session } = setup({ identityToken: async () => null });
    session.accessToken = null;
    await client.get("/v1/config/runtime");
    expect(sent[0]!.auth).toBeNull();
  });
});

describe("failures", () => {
  it.each([
    [400, { error: { code: "BAD_INPUT", message: "Title is too long" } }, "Title is too long", "BAD_INPUT", false],
    [403, { error: { code: "MODULE_DISABLED", message: "off" } }, "off", "MODULE_DISABLED", false],
    [409, { error: "REVISION_CONFLICT" }, "Request failed with status code 409", null, false],
    [429, { error: { code: "RATE", message: "slow down" } }, "slow down", "RATE", true],
    [503, undefined, "Request failed with status code 503", null, true],
  ])("status %i becomes an ApiError with its message and code", async (status, body, message, code, retryable) => {
    const { client, replies } = setup();
    replies.push({ status, body, headers: { "Retry-After": " 7 " } });
    const error = await client.get("/v1/x").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    const apiError = error as ApiError;
    expect([apiError.status, apiError.message, apiErrorCode(apiError), isRetryable(apiError), apiError.retryAfter]).toEqual([
      status,
      message,
      code,
      retryable,
      "7",
    ]);
  });

  it("reports 5xx at once and batches network failures into one report after 2 s", async () => {
    vi.useFakeTimers();
    const reports: Array<{ message: string; tags?: Record<string, string> }> = [];
    const reporter = createFailureReporter({
      capture: (error, context) => reports.push({ message: error.message, tags: context.tags }),
      isOffline: () => false,
      setTimer: (fn, ms) => setTimeout(fn, ms),
    });
    const call = (over: Partial<FailedCall>): FailedCall => ({
      method: "GET",
      url: "http://api.test/v1/documents",
      path: "/v1/documents",
      status: 0,
      message: "Failed to fetch",
      code: null,
      timedOut: false,
      ...over,
    });
    reporter(call({ status: 500, message: "boom" }));
    expect(reports.map((r) => r.message)).toEqual(["API 500 GET http://api.test/v1/documents: boom"]);
    for (let i = 0; i < 5; i++) reporter(call({}));
    reporter(call({ path: "/v1/config/modules" })); // quiet
    expect(reports).toHaveLength(1);
    vi.advanceTimersByTime(2_000);
    expect(reports[1]!.message).toBe("API network: 5 requests failed together");
    expect(reports[1]!.tags).toEqual({ http_status: "0", api_network_batch: "5" });
    reporter(call({ path: "/v1/config/modules", status: 500 }));
    expect(reports).toHaveLength(3);
  });

  it("drops the batch while the browser is offline", () => {
    vi.useFakeTimers();
    const capture = vi.fn();
    const reporter = createFailureReporter({ capture, isOffline: () => true, setTimer: (fn, ms) => setTimeout(fn, ms) });
    reporter({ method: "GET", url: "u", path: "/v1/a", status: 0, message: "x", code: null, timedOut: false });
    vi.advanceTimersByTime(3_000);
    expect(capture).not.toHaveBeenCalled();
  });

  it("redacts share tokens and code/state values before composing a report", () => {
    const messages: string[] = [];
    const reporter = createFailureReporter({
      capture: (error) => messages.push(error.message),
      isOffline: () => false,
      setTimer: () => 0,
    });
    reporter({
      method: "GET",
      url: "http://api.test/v1/share/abcdef0123/review-threads?code=SECRET1&state=S2&x=1",
      path: "/v1/share/abcdef0123/review-threads",
      status: 502,
      message: "bad gateway for /auth/callback#access_token=eyJa.eyJb.c&type=magiclink",
      code: null,
      timedOut: false,
    });
    expect(messages[0]).toBe(
      "API 502 GET http://api.test/v1/share/[redacted]/review-threads?code=[redacted]&state=[redacted]&x=1: bad gateway for /auth/callback#access_token=[redacted]&type=magiclink",
    );
  });

  it("invalidates the quota after a metered POST and after a QUOTA_EXCEEDED 429", async () => {
    const { client, replies, queryClient } = setup();
    const spy = vi.spyOn(queryClient, "invalidateQueries");
    await client.post("/v1/translate", { text: "hola" });
    expect(spy.mock.calls.map((c) => c[0]?.queryKey)).toEqual([queryKeys.user.quota, queryKeys.billing.wordPacks]);
    spy.mockClear();
    await client.post("/v1/translate-other", {});
    await client.get("/v1/translate");
    expect(spy).not.toHaveBeenCalled();
    await client.post("grammar/scan/2?x=1", {});
    expect(spy).toHaveBeenCalledTimes(2);
    spy.mockClear();
    replies.push({ status: 429, body: { code: "QUOTA_EXCEEDED" } });
    await client.get("/v1/quota").catch(() => {});
    expect(spy.mock.calls.map((c) => c[0]?.queryKey)).toEqual([queryKeys.user.quota]);
  });
});

describe("reachability gate", () => {
  it("refuses calls for 5 s after a transport failure, then lets one probe through; cooldown doubles", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const { client, replies, sent, health } = setup();
    replies.push("drop");
    await expect(client.post("/v1/documents", {})).rejects.toMatchObject({ status: 0 });
    expect(health.getState()).toMatchObject({ reachable: false, cooldownMs: 5_000 });
    expect(JSON.parse(sessionStorage.getItem("kestro.apiHealth.probeAfter")!)).toMatchObject({ cooldownMs: 5_000 });

    const refused = await client.get("/v1/documents").catch((e: unknown) => e);
    expect(refused).toMatchObject({ status: 0, message: "API unreachable (gated)" });
    expect(apiErrorCode(refused)).toBe("API_UNREACHABLE");
    expect(sent).toHaveLength(1);

    const cooldowns: number[] = [];
    for (let i = 0; i < 5; i++) {
      vi.setSystemTime(health.getState().probeAfter);
      replies.push("drop");
      await client.post("/v1/documents", {}).catch(() => {});
      cooldowns.push(health.getState().cooldownMs);
    }
    expect(cooldowns).toEqual([10_000, 20_000, 40_000, 60_000, 60_000]);

    vi.setSystemTime(health.getState().probeAfter);
    replies.push({ status: 503, body: { error: { code: "DOWN", message: "maintenance" } } });
    await client.get("/v1/documents").catch(() => {});
    expect(health.getState()).toMatchObject({ reachable: true, probeAfter: 0, cooldownMs: 5_000 });
    expect(sessionStorage.getItem("kestro.apiHealth.probeAfter")).toBeNull();
  });

  it("does not count requests cut while the writer leaves the page (reload, link) against the server", async () => {
    let leaving = false;
    const { client, replies, health, reports } = setup({ leaving: () => leaving });
    replies.push(() => {
      leaving = true;
      return "drop";
    });
    await expect(client.get("/v1/notifications")).rejects.toMatchObject({ status: 0 });
    expect(health.getState().reachable).toBe(true);
    expect(sessionStorage.getItem("kestro.apiHealth.probeAfter")).toBeNull();
    expect(reports).toEqual([]);
    // A page that stays (shown again from the back-forward cache) counts failures again.
    leaving = false;
    replies.push("drop");
    await expect(client.get("/v1/notifications")).rejects.toMatchObject({ status: 0 });
    expect(health.getState().reachable).toBe(false);
  });

  it("lets only one probe out at a time", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const { client, replies, health } = setup();
    health.getState().markUnreachable();
    vi.setSystemTime(health.getState().probeAfter);
    let release!: () => void;
    replies.push(() => new Promise((resolve) => (release = () => resolve({ status: 200, body: { data: 1 } }))));
    const probe = client.get("/v1/a");
    await vi.waitFor(() => expect(release).toBeTypeOf("function"));
    await expect(client.get("/v1/b")).rejects.toMatchObject({ message: "API unreachable (gated)" });
    release();
    await probe;
    expect(health.getState().reachable).toBe(true);
  });

  it.each([
    ["a missing record", null, true],
    ["an unparsable record", "{not json", true],
    ["an ill-typed record", JSON.stringify({ probeAfter: "soon", cooldownMs: 5000 }), true],
    ["a record in the past", JSON.stringify({ probeAfter: 1, cooldownMs: 5000 }), true],
    ["a record in the future", JSON.stringify({ probeAfter: Date.now() + 30_000, cooldownMs: 20_000 }), false],
  ])("starts from session storage: %s", (_name, raw, reachable) => {
    if (raw !== null) sessionStorage.setItem("kestro.apiHealth.probeAfter", raw);
    const store = createApiHealthStore();
    expect(store.getState().reachable).toBe(reachable);
    if (!reachable) expect(store.getState().cooldownMs).toBe(20_000);
  });
});

describe("401 refresh", () => {
  it("two concurrent 401s share one refresh and both are re-sent with the new token", async () => {
    let refreshes = 0;
    let finish!: (token: string) => void;
    const refreshPromise = new Promise<string>((resolve) => (finish = resolve));
    const { client, replies, sent } = setup({
      sessionRefresh: () => {
        refreshes += 1;
        return refreshPromise;
      },
    });
    // Single flight lives in sessionRefresh; here both callers get the same promise.
    replies.push({ status: 401, body: { error: { code: "UNAUTHORIZED", message: "expired" } } });
    replies.push({ status: 401, body: { error: { code: "UNAUTHORIZED", message: "expired" } } });
    const a = client.get<{ data: string }>("/v1/a");
    const b = client.get<{ data: string }>("/v1/b");
    await vi.waitFor(() => expect(refreshes).toBe(2));
    replies.push({ status: 200, body: { data: "A" } }, { status: 200, body: { data: "B" } });
    finish("fresh");
    const results = await Promise.all([a, b]);
    expect(results.map((r) => r.data.data).sort()).toEqual(["A", "B"]);
    expect(sent.slice(2).map((s) => s.auth)).toEqual(["Bearer fresh", "Bearer fresh"]);
  });

  it("passes the 401 on when the refresh yields nothing, and never refreshes twice", async () => {
    const refresh = vi.fn(async () => "fresh");
    const { client, replies } = setup({ sessionRefresh: refresh });
    replies.push({ status: 401 }, { status: 401 });
    await expect(client.get("/v1/a")).rejects.toMatchObject({ status: 401 });
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it("does not refresh when the user changed while the request was in flight", async () => {
    const refresh = vi.fn(async () => "fresh");
    const { client, replies, session } = setup({ sessionRefresh: refresh });
    replies.push(() => {
      session.userId = "someone-else";
      return { status: 401 };
    });
    await expect(client.get("/v1/a")).rejects.toMatchObject({ status: 401 });
    expect(refresh).not.toHaveBeenCalled();
  });

  it("does not refresh for a share password 401 of review threads", async () => {
    const refresh = vi.fn(async () => "fresh");
    const { client, replies } = setup({ sessionRefresh: refresh });
    replies.push({ status: 401, body: { error: { code: "SHARE_PASSWORD_REQUIRED", message: "password" } } });
    const token = "A".repeat(64);
    await expect(client.get(`/v1/share/${token}/review-threads`)).rejects.toMatchObject({ status: 401 });
    expect(refresh).not.toHaveBeenCalled();
  });
});

describe("offline", () => {
  it("retries a GET once when the network came back after it was sent", async () => {
    const { client, replies, sent } = setup();
    replies.push(() => {
      window.dispatchEvent(new Event("online"));
      return "drop";
    });
    replies.push({ status: 200, body: { data: "ok" } });
    const res = await client.get<{ data: string }>("/v1/a");
    expect(res.data.data).toBe("ok");
    expect(sent).toHaveLength(2);
  });

  it("does not retry a POST", async () => {
    const { client, replies, sent } = setup();
    replies.push(() => {
      window.dispatchEvent(new Event("online"));
      return "drop";
    });
    await expect(client.post("/v1/a", {})).rejects.toMatchObject({ status: 0 });
    expect(sent).toHaveLength(1);
  });
});

describe("credentials in headers", () => {
  it("a failing request that carries the refresh token reports no trace of it", async () => {
    const { client, replies, reports } = setup();
    replies.push({ status: 503, body: { error: { code: "DOWN", message: "Service down" } } });
    await expect(client.get("/v1/auth/sessions", { headers: { "x-refresh-token": "refresh-secret-123" } })).rejects.toThrow();
    expect(reports).toHaveLength(1);
    expect(JSON.stringify(reports)).not.toContain("refresh-secret-123");
  });
});
