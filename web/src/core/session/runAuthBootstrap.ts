// Restores the session at start: the identity client's stored session (in the
// desktop shell read back from the keychain), refreshed first when it runs out
// within 60 s, then the profile.
import { authStore } from "./authStore.ts";
import { identityClient } from "./identityClient.ts";
import { loadProfile } from "./sessionCalls.ts";

export const RESTORE_REFRESH_MARGIN_S = 60;

/** What the restore found, with the path the page was loaded at. */
export interface RestoreOutcome {
  path: string;
  signedIn: boolean;
}
type StartupHook = (outcome: RestoreOutcome) => void;
const startupHooks = new Set<StartupHook>();

/**
 * Lets the app start work that depends on the session and the first path as soon as
 * the restore knows whether there is a session (before the profile): the signed-in
 * code and the last document, or the sign-in page.
 */
export function onAuthRestore(hook: StartupHook): () => void {
  startupHooks.add(hook);
  return () => startupHooks.delete(hook);
}

let announced = false;

/** Once per page load: a retried restore starts nothing again. */
function announce(signedIn: boolean): void {
  if (announced) return;
  announced = true;
  for (const hook of startupHooks) {
    try {
      hook({ path: window.location.pathname, signedIn });
    } catch {
      /* a prefetch never blocks the restore */
    }
  }
}

export async function runAuthBootstrap(): Promise<void> {
  const store = authStore.getState();
  try {
    const { data } = await identityClient().getSession();
    let session = data.session;
    if (!session?.access_token) {
      announce(false);
      store.setAccessToken(null);
      store.setAuthReady(true);
      return;
    }
    const expiresAt = session.expires_at ?? Infinity;
    if (expiresAt - Date.now() / 1000 < RESTORE_REFRESH_MARGIN_S) {
      const refreshed = await identityClient().refreshSession();
      if (refreshed.data.session?.access_token) session = refreshed.data.session;
    }
    authStore.getState().setAccessToken(session.access_token);
    announce(true);
    await loadProfile(session.access_token);
    authStore.getState().setAuthReady(authStore.getState().error === null);
  } catch (error) {
    console.error("[AuthBootstrap] runAuthBootstrap failed", error);
    announce(false);
    authStore.setState({ isLoading: false });
    authStore.getState().setAccessToken(null);
    authStore.getState().setAuthReady(true);
  }
}
