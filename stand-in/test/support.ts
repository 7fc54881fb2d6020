// Calls a running stand-in as a client would, and signs a new writer in.
import type { StandIn } from "../src/server.ts";

export function caller(app: () => StandIn) {
  const call = (method: string, path: string, body?: unknown, token?: string) =>
    fetch(app().origin + path, {
      method,
      headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  /** Creates the writer (with any profile fields in `over`) and answers their access token. */
  const signIn = async (email: string, over: Record<string, unknown> = {}) => {
    await call("POST", "/__control/identity/users", { email, password: "pw-123456", ...over });
    const login = (await (await call("POST", "/v1/auth/login", { email, password: "pw-123456" })).json()) as {
      data: { tokens: { accessToken: string } };
    };
    return login.data.tokens.accessToken;
  };
  return { call, signIn };
}
