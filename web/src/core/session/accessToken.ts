// For code that talks to the server outside `apiClient` (the event-stream reader):
// a bearer token that is valid now, and the shared one-time refresh after a 401.
import { tokenTimeLeft } from "../api/jwt.ts";
import { authStore } from "./authStore.ts";
import { identitySession } from "./identityClient.ts";
import { sessionRefresh } from "./sessionRefresh.ts";

/**
 * The access token to send now: the stored one unless it runs out within 60 s, in
 * which case the identity client's (refreshed) session token; null when signed out.
 */
export async function getAccessToken(): Promise<string | null> {
  const stored = authStore.getState().accessToken;
  if (stored) {
    const left = tokenTimeLeft(stored);
    if (left === null || left > 60) return stored;
  }
  try {
    return (await identitySession())?.access_token ?? stored;
  } catch {
    return stored;
  }
}

/** Single-flight refresh after a 401: every caller shares one; null when it failed. */
export { sessionRefresh as refreshAccessToken };
