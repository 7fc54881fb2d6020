// The identity service's client: PKCE flow, session in local storage (in the desktop
// shell in memory and the keychain instead, see desktopSessionStorage), automatic
// refresh. Sessions in the URL are NOT detected on load: the "/auth/callback" page
// reads codes and fragment tokens itself, so it can check their type and refuse to
// replace another user's session.
import { GoTrueClient } from "@supabase/auth-js";
import { IDENTITY_ANON_KEY, IDENTITY_URL } from "../api/apiBase.ts";
import { isDesktop } from "../desktop/nativeBridge.ts";
import { desktopSessionStorage } from "./desktopSessionStorage.ts";

export function identityStorageKey(identityUrl: string): string {
  let host = "local";
  try {
    host = new URL(identityUrl).hostname.split(".")[0] || "local";
  } catch {
    /* keep the fallback */
  }
  return `sb-${host}-auth-token`;
}

let client: GoTrueClient | null = null;

export function identityClient(): GoTrueClient {
  if (!client) {
    const storageKey = identityStorageKey(IDENTITY_URL);
    client = new GoTrueClient({
      url: IDENTITY_URL,
      headers: { Authorization: `Bearer ${IDENTITY_ANON_KEY}`, apikey: IDENTITY_ANON_KEY },
      storageKey,
      ...(isDesktop() ? { storage: desktopSessionStorage(storageKey) } : {}),
      flowType: "pkce",
      autoRefreshToken: true,
      persistSession: true,
      detectSessionInUrl: false,
    });
  }
  return client;
}

/** The identity client's current session (it refreshes an expiring one itself). */
export async function identitySession() {
  const { data } = await identityClient().getSession();
  return data.session;
}

/** Local sign-out at the identity service; failures are ignored. */
export async function identityLocalSignOut(): Promise<void> {
  try {
    await identityClient().signOut({ scope: "local" });
  } catch {
    /* ignored */
  }
}
