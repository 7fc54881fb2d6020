// Calls of the stand-in's tests: JSON in, optional bearer token, and a writer signed in
// with a password.
import type { StandIn } from "../src/server.ts";

export function caller(app: () => StandIn) {
  return (method: string, path: string, body?: unknown, token?: string) =>
    fetch(app().origin + path, {
      method,
      headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
}

/** Creates the user and answers their access token. */
export async function signedIn(app: () => StandIn, email: string, over: Record<string, unknown> = {}): Promise<string> {
  const call = caller(app);
  await call("POST", "/__control/identity/users", { email, password: "pw-123456", ...over });
  const login = (await (await call("POST", "/v1/auth/login", { email, password: "pw-123456" })).json()) as {
    data: { tokens: { accessToken: string } };
  };
  return login.data.tokens.accessToken;
}
