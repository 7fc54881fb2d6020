// The HTTP client of every server call. In order: wait for the network, ask the
// reachability gate, attach the bearer token (refreshing one that is about to run
// out), send; then retry a GET that failed while offline, refresh the session once
// after a 401, and turn every failure into an `ApiError`.
import type { QueryClient } from "@tanstack/react-query";
import { ApiError, apiErrorCode, gateRefusal } from "./apiError.ts";
import { API_BASE, joinApiUrl } from "./apiBase.ts";
import { apiHealthStore, type ApiHealthStore } from "./apiHealthStore.ts";
import { isOffline, lastOnlineTime, waitForOnline } from "./network.ts";
import { tokenTimeLeft } from "./jwt.ts";
import { queryKeys } from "./queryKeys.ts";
import { queryClient as defaultQueryClient } from "./queryClient.ts";
import { createFailureReporter, type FailedCall } from "./failureReports.ts";
import { registeredPathRules, type PathRules } from "./pathRules.ts";
import { analyticsSessionId, gaFunnel } from "../analytics/analytics.ts";
import { captureException } from "../analytics/errorReporting.ts";
import { authStore } from "../session/authStore.ts";
import { identitySession } from "../session/identityClient.ts";
import { sessionRefresh } from "../session/sessionRefresh.ts";

export type Method = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";
export type QueryParams = Record<string, string | number | boolean | null | undefined>;

export interface RequestOptions {
  params?: QueryParams;
  headers?: Record<string, string>;
  /** Milliseconds; 30,000 by default. */
  timeout?: number;
  responseType?: "json" | "blob" | "text";
  signal?: AbortSignal;
  /** Lets the request outlive the page (its last save as the tab closes); the body must stay under about 64 KB. */
  keepalive?: boolean;
}

export interface ApiResponse<T> {
  /** The parsed body: for JSON answers the success envelope `{data, meta?}`. */
  data: T;
  status: number;
  headers: Headers;
}

/** The success envelope of the API. */
export interface Envelope<T> {
  data: T;
  meta?: { cursor?: string | null; hasMore?: boolean; total?: number; [key: string]: unknown };
}

export interface SessionView {
  userId: string | null;
  plan: string | null;
  accessToken: string | null;
}

export interface ApiClientDeps {
  baseUrl: string;
  fetch: typeof fetch;
  health: ApiHealthStore;
  queryClient: QueryClient;
  session(): SessionView;
  /** The identity client's current session token (it refreshes an expiring session). */
  identityToken(): Promise<string | null>;
  sessionRefresh(): Promise<string | null>;
  report(call: FailedCall): void;
  now(): number;
  /** What the features said about their paths: metered POSTs, share password answers. */
  paths: PathRules;
  /** Whether the page is being left (its requests are cut by the browser, not the network). */
  leaving?(): boolean;
}

export const DEFAULT_TIMEOUT_MS = 30_000;
export const REFRESH_MARGIN_S = 60;

interface Call {
  method: Method;
  path: string;
  body: unknown;
  options: RequestOptions;
  offlineRetried: boolean;
  authRetried: boolean;
  /** Bearer token forced by the 401 retry. */
  bearer?: string;
}

function buildUrl(base: string, path: string, params?: QueryParams): string {
  const url = joinApiUrl(base, path);
  if (!params) return url;
  const search = new URLSearchParams();
  for (const [key, value] of Object.entries(params)) {
    if (value !== undefined && value !== null) search.append(key, String(value));
  }
  const text = search.toString();
  if (!text) return url;
  return url + (url.includes("?") ? "&" : "?") + text;
}

function themeHeader(): string {
  return typeof document !== "undefined" && document.documentElement.classList.contains("dark") ? "dark" : "light";
}

function retryAfterOf(headers: Headers | undefined): string | undefined {
  const value = headers?.get("retry-after")?.trim();
  return value ? value : undefined;
}

/** A JSON answer whose text does not parse (cut short on the way, or not JSON at all). */
class UnreadableBody {
  constructor(readonly text: string) {}
}

async function readBody(response: Response, type: RequestOptions["responseType"]): Promise<unknown> {
  if (type === "blob") return response.blob();
  const text = await response.text();
  if (type === "text") return text;
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return new UnreadableBody(text);
  }
}

export const UNREADABLE_ANSWER = "UNREADABLE_ANSWER";

export function createApiClient(deps: ApiClientDeps) {
  async function authorization(call: Call): Promise<string | null> {
    if (call.bearer) return call.bearer;
    const stored = deps.session().accessToken;
    if (stored) {
      const left = tokenTimeLeft(stored, deps.now());
      if (left === null || left > REFRESH_MARGIN_S) return stored;
      try {
        return (await deps.identityToken()) ?? stored;
      } catch {
        return stored;
      }
    }
    try {
      return await deps.identityToken();
    } catch {
      return null;
    }
  }

  async function send<T>(call: Call): Promise<ApiResponse<T>> {
    const { method, path, body, options } = call;
    await waitForOnline(60_000);
    const sentAt = deps.now();

    const headers: Record<string, string> = { "Content-Type": "application/json", ...options.headers };
    const multipart = typeof FormData !== "undefined" && body instanceof FormData;
    if (multipart) {
      delete headers["Content-Type"];
      delete headers["content-type"];
    }

    const health = deps.health.getState();
    if (!health.consumeProbe()) throw gateRefusal();
    let probe: symbol | null = null;
    if (!deps.health.getState().reachable) {
      probe = Symbol("probe");
      deps.health.setState({ latestProbe: probe });
    }

    const url = buildUrl(deps.baseUrl, path, options.params);
    const sessionId = analyticsSessionId();
    if (sessionId) headers["x-posthog-session-id"] = sessionId;
    headers["x-kestro-theme"] = themeHeader();
    const sentAs = deps.session();
    const token = await authorization(call);
    if (token) headers.Authorization = `Bearer ${token}`;

    const controller = new AbortController();
    let timedOut = false;
    const timeoutMs = options.timeout ?? DEFAULT_TIMEOUT_MS;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, timeoutMs);
    const onCallerAbort = () => controller.abort();
    if (options.signal?.aborted) controller.abort();
    options.signal?.addEventListener("abort", onCallerAbort);

    let response: Response | null = null;
    let responseBody: unknown;
    let transportMessage = "";
    try {
      response = await deps.fetch(url, {
        method,
        headers,
        body: body === undefined ? undefined : multipart || typeof body === "string" ? (body as BodyInit) : JSON.stringify(body),
        credentials: "omit",
        signal: controller.signal,
        ...(options.keepalive ? { keepalive: true } : {}),
      });
      responseBody = await readBody(response, response.ok ? options.responseType : options.responseType === "blob" ? "blob" : "json");
    } catch (error) {
      transportMessage = timedOut
        ? `timeout of ${timeoutMs}ms exceeded`
        : error instanceof Error
          ? error.message
          : String(error);
      if (response) {
        // The answer arrived but its body could not be read: a transport failure.
        response = null;
      }
    } finally {
      clearTimeout(timer);
      options.signal?.removeEventListener("abort", onCallerAbort);
    }
    const cancelled = !timedOut && (options.signal?.aborted ?? false);

    if (response && response.ok && responseBody instanceof UnreadableBody) {
      // The server answered, but what it did cannot be read: the caller must treat the
      // outcome as unknown (like a lost answer), never as a refusal or a success.
      deps.health.getState().markReachable();
      deps.health.setState({ latestProbe: null });
      throw new ApiError("The server's answer could not be read", 0, { error: { code: UNREADABLE_ANSWER, message: "The server's answer could not be read" } });
    }
    if (responseBody instanceof UnreadableBody) responseBody = responseBody.text;

    if (response && response.ok) {
      if (deps.paths.isMeteredPost(method, path)) {
        void deps.queryClient.invalidateQueries({ queryKey: queryKeys.user.quota });
        void deps.queryClient.invalidateQueries({ queryKey: queryKeys.billing.wordPacks });
      }
      gaFunnel(method, url, responseBody, sentAs.userId, sentAs.plan);
      const wasUnreachable = !deps.health.getState().reachable;
      deps.health.getState().markReachable();
      deps.health.setState({ latestProbe: null });
      if (wasUnreachable) void deps.queryClient.invalidateQueries();
      return { data: responseBody as T, status: response.status, headers: response.headers };
    }

    const status = response?.status ?? 0;

    // 1. A GET that failed because the device was offline gets one more try.
    if (
      status === 0 &&
      method === "GET" &&
      !cancelled &&
      !call.offlineRetried &&
      (isOffline() || lastOnlineTime() >= sentAt)
    ) {
      call.offlineRetried = true;
      await waitForOnline(60_000);
      return send<T>(call);
    }

    // 2. Any HTTP answer proves the server is there.
    if (status > 0) {
      deps.health.getState().markReachable();
      deps.health.setState({ latestProbe: null });
    }

    // 3. One session refresh after a 401.
    if (status === 401 && !call.authRetried && !deps.paths.isShareAuthFailure(path, responseBody)) {
      const now = deps.session();
      if (now.userId === sentAs.userId) {
        call.authRetried = true;
        const userBefore = now.userId;
        const fresh = await deps.sessionRefresh();
        if (fresh && deps.session().userId === userBefore) {
          call.bearer = fresh;
          return send<T>(call);
        }
      }
    }

    // 4. Downloads carry their error body as a blob.
    if (typeof Blob !== "undefined" && responseBody instanceof Blob) {
      try {
        responseBody = JSON.parse(await responseBody.text());
      } catch {
        /* keep the blob */
      }
    }

    // 5. A quota refusal makes the quota view stale.
    if (status === 429 && isObject(responseBody) && responseBody.code === "QUOTA_EXCEEDED") {
      void deps.queryClient.invalidateQueries({ queryKey: queryKeys.user.quota });
    }

    const inner = isObject(responseBody) ? responseBody.error : null;
    const envelopeMessage = isObject(inner) && typeof inner.message === "string" ? inner.message : null;
    const message =
      envelopeMessage ?? (status === 0 ? transportMessage || "Network Error" : `Request failed with status code ${status}`);

    // 8. Reachability. Requests the browser cuts while the page is left (a reload, a
    // link) say nothing about the server: counted, they made the next page start with
    // the server "unreachable" and refuse its first calls.
    const cutByLeaving = status === 0 && !response && (deps.leaving?.() ?? false);
    if (status === 0 && !cutByLeaving) {
      const latest = deps.health.getState().latestProbe;
      const wasProbe = probe !== null && latest === probe;
      if (wasProbe || (!cancelled && !timedOut)) {
        deps.health.getState().markUnreachable();
        if (wasProbe) deps.health.setState({ latestProbe: null });
      }
    }

    const error = new ApiError(message, status, responseBody, retryAfterOf(response?.headers));

    // 9. Reporting.
    if ((status === 0 || status >= 500) && !cancelled && !cutByLeaving) {
      deps.report({ method, url, path, status, message, code: apiErrorCode(error), timedOut });
    }
    throw error;
  }

  function request<T = unknown>(method: Method, path: string, body?: unknown, options: RequestOptions = {}) {
    return send<T>({ method, path, body, options, offlineRetried: false, authRetried: false });
  }

  return {
    request,
    get: <T = unknown>(path: string, options?: RequestOptions) => request<T>("GET", path, undefined, options),
    post: <T = unknown>(path: string, body?: unknown, options?: RequestOptions) => request<T>("POST", path, body, options),
    put: <T = unknown>(path: string, body?: unknown, options?: RequestOptions) => request<T>("PUT", path, body, options),
    patch: <T = unknown>(path: string, body?: unknown, options?: RequestOptions) => request<T>("PATCH", path, body, options),
    delete: <T = unknown>(path: string, options?: RequestOptions) => request<T>("DELETE", path, undefined, options),
  };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

export type ApiClient = ReturnType<typeof createApiClient>;

// Set when the page is hidden for good or for the back-forward cache; a page shown
// again from that cache takes requests as before.
let pageLeaving = false;
if (typeof window !== "undefined") {
  window.addEventListener("pagehide", () => {
    pageLeaving = true;
  });
  window.addEventListener("pageshow", () => {
    pageLeaving = false;
  });
}

export const apiClient = createApiClient({
  leaving: () => pageLeaving,
  baseUrl: API_BASE,
  fetch: (input, init) => fetch(input, init),
  health: apiHealthStore,
  queryClient: defaultQueryClient,
  session() {
    const { user, accessToken } = authStore.getState();
    return { userId: user?.id ?? null, plan: user?.plan ?? null, accessToken };
  },
  async identityToken() {
    return (await identitySession())?.access_token ?? null;
  },
  sessionRefresh,
  report: createFailureReporter({
    capture: captureException,
    isOffline,
    setTimer: (fn, ms) => setTimeout(fn, ms),
  }),
  now: () => Date.now(),
  paths: registeredPathRules,
});
