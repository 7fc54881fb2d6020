// One token refresh for all concurrent callers. A refresh belongs to the user and
// token it started with; when either changes meanwhile its outcome is dropped.
// Only a refresh token that the identity service rejects ends the session: a
// dropped connection or a server hiccup keeps it (the next call tries again).
import { isAuthApiError, isAuthSessionMissingError } from "@supabase/auth-js";
import { authStore, type AuthState } from "./authStore.ts";
import { identityClient, identityLocalSignOut } from "./identityClient.ts";

export type RefreshOutcome = { token: string } | { token: null; rejected: boolean };

export interface SessionRefreshDeps {
  store: { getState(): AuthState; subscribe(listener: (state: AuthState) => void): () => void };
  refresh(): Promise<RefreshOutcome>;
  localSignOut(): Promise<void>;
}

/** True when the identity service refused the refresh token itself. */
export function isRefreshRejection(error: unknown): boolean {
  if (isAuthSessionMissingError(error)) return true;
  return isAuthApiError(error) && error.status >= 400 && error.status < 500 && error.status !== 429;
}

async function refreshAtIdentityService(): Promise<RefreshOutcome> {
  try {
    const { data, error } = await identityClient().refreshSession();
    if (error) return { token: null, rejected: isRefreshRejection(error) };
    const token = data.session?.access_token;
    // An answer without a session means the service no longer knows this one.
    return token ? { token } : { token: null, rejected: true };
  } catch (error) {
    return { token: null, rejected: isRefreshRejection(error) };
  }
}

interface Flight {
  owner: string | null;
  token: string | null;
  valid: boolean;
  promise: Promise<string | null>;
}

export function createSessionRefresh(deps: SessionRefreshDeps): () => Promise<string | null> {
  let current: Flight | null = null;

  return function sessionRefresh(): Promise<string | null> {
    const { user, accessToken } = deps.store.getState();
    const owner = user?.id ?? null;
    if (current && current.valid && current.owner === owner && current.token === accessToken) {
      return current.promise;
    }
    const flight: Flight = { owner, token: accessToken, valid: true, promise: Promise.resolve(null) };
    const unsubscribe = deps.store.subscribe((state) => {
      if ((state.user?.id ?? null) !== flight.owner || state.accessToken !== flight.token) flight.valid = false;
    });
    current = flight;

    flight.promise = (async () => {
      try {
        const outcome = await deps.refresh();
        const now = deps.store.getState();
        const changed = !flight.valid || (now.user?.id ?? null) !== flight.owner || now.accessToken !== flight.token;
        if (changed) return null;
        if (outcome.token === null) {
          if (outcome.rejected) {
            await deps.localSignOut();
            if (flight.valid) deps.store.getState().logout();
          }
          return null;
        }
        deps.store.getState().setAccessToken(outcome.token);
        return outcome.token;
      } finally {
        unsubscribe();
        if (current === flight) current = null;
      }
    })();
    return flight.promise;
  };
}

export const sessionRefresh = createSessionRefresh({
  store: authStore,
  refresh: refreshAtIdentityService,
  localSignOut: identityLocalSignOut,
});
