// Restores the session at start: the identity client's stored session (in the
// desktop shell read back from the keychain), refreshed first when it runs out
// within 60 s, then the profile.
import { authStore } from "./authStore.ts";
import { identityClient } from "./identityClient.ts";
import { loadProfile } from "./sessionCalls.ts";

export const RESTORE_REFRESH_MARGIN_S = 60;

type StartupHook = (path: string) => void;
const startupHooks = new Set<StartupHook>();

/** Lets an area start work that depends on the first path (the workspace prefetches a document). */
export function onAuthRestore(hook: StartupHook): () => void {
  startupHooks.add(hook);
  return () => startupHooks.delete(hook);
}

export async function runAuthBootstrap(): Promise<void> {
  const store = authStore.getState();
  try {
    const { data } = await identityClient().getSession();
    let session = data.session;
    if (!session?.access_token) {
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
    for (const hook of startupHooks) {
      try {
        hook(window.location.pathname);
      } catch {
        /* a prefetch never blocks the restore */
      }
    }
    await loadProfile(session.access_token);
    authStore.getState().setAuthReady(authStore.getState().error === null);
  } catch (error) {
    console.error("[AuthBootstrap] runAuthBootstrap failed", error);
    authStore.setState({ isLoading: false });
    authStore.getState().setAccessToken(null);
    authStore.getState().setAuthReady(true);
  }
}
