// Opens a server-sent event stream with the page's own fetch: from the API base (a
// base ending in "/v1" never yields "/v1/v1/..."), with "Accept: text/event-stream"
// and the bearer token. A 401 triggers the session's shared one-time refresh and the
// request is sent once more with the new token. The caller reads the body with
// `readEventStream` and turns a non-OK answer into its own error.
import { API_BASE, joinApiUrl } from "../api/apiBase.ts";
import { getAccessToken, refreshAccessToken } from "../session/accessToken.ts";

export interface OpenEventStreamRequest {
  method: "GET" | "POST";
  path: string;
  /** JSON body of a POST. */
  body?: unknown;
  signal?: AbortSignal;
  /** Send cookies along (the message and plan POSTs do). */
  withCredentials?: boolean;
}

export interface EventStreamDeps {
  baseUrl: string;
  fetch: typeof fetch;
  getAccessToken(): Promise<string | null>;
  /** Single-flight refresh after a 401: the new token, or null when it failed. */
  refreshAccessToken(): Promise<string | null>;
}

const defaultDeps: EventStreamDeps = {
  baseUrl: API_BASE,
  fetch: (input, init) => fetch(input, init),
  getAccessToken,
  refreshAccessToken,
};

export async function openEventStream(
  request: OpenEventStreamRequest,
  deps: EventStreamDeps = defaultDeps,
): Promise<Response> {
  const url = joinApiUrl(deps.baseUrl, request.path);
  const send = (token: string | null) => {
    const headers: Record<string, string> = { Accept: "text/event-stream" };
    if (request.method === "POST") headers["Content-Type"] = "application/json";
    if (token) headers.Authorization = `Bearer ${token}`;
    return deps.fetch(url, {
      method: request.method,
      headers,
      body: request.method === "POST" ? JSON.stringify(request.body ?? {}) : undefined,
      signal: request.signal,
      credentials: request.withCredentials ? "include" : "same-origin",
      cache: "no-store",
    });
  };

  const response = await send(await deps.getAccessToken());
  if (response.status !== 401) return response;
  const fresh = await deps.refreshAccessToken();
  request.signal?.throwIfAborted();
  if (!fresh) return response;
  // The first answer is dropped unread; its connection is released.
  void response.body?.cancel().catch(() => {});
  return send(fresh);
}
