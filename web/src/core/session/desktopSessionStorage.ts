// Where the identity client keeps its session inside the desktop shell: in memory,
// with the token pair in the Secret Service items the overlay shares. WebKit writes
// local storage to a world-readable file, so in the shell nothing token-shaped goes
// there; a browser keeps the identity client's own local-storage persistence.
import type { SupportedStorage } from "@supabase/auth-js";
import { jwtClaims } from "../api/jwt.ts";
import { deleteMirroredTokens, mirrorTokens, readMirroredTokens } from "../desktop/nativeBridge.ts";

export interface TokenVault {
  read(): Promise<{ access: string; refresh: string } | null>;
  /** True when both tokens were stored. */
  write(access: string, refresh: string): Promise<boolean>;
  remove(): Promise<void>;
}

export const keychainVault: TokenVault = {
  read: readMirroredTokens,
  write: mirrorTokens,
  remove: deleteMirroredTokens,
};

interface StoredSession {
  access_token: string;
  refresh_token: string;
  expires_at?: number;
}

function readSession(text: string | null): StoredSession | null {
  if (!text) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value !== "object" || value === null) return null;
    const { access_token, refresh_token } = value as Record<string, unknown>;
    if (typeof access_token !== "string" || !access_token) return null;
    if (typeof refresh_token !== "string" || !refresh_token) return null;
    return value as StoredSession;
  } catch {
    return null;
  }
}

/**
 * The identity client's session rebuilt from the two keychain items: what the access
 * token itself says (expiry, subject, e-mail). The identity client refreshes it when
 * it has run out, exactly as it would a session it had stored itself.
 */
export function sessionFromTokens(access: string, refresh: string, nowMs: number = Date.now()): string {
  const claims = jwtClaims(access) ?? {};
  const exp = typeof claims.exp === "number" && Number.isFinite(claims.exp) ? Math.floor(claims.exp) : 0;
  const text = (value: unknown) => (typeof value === "string" ? value : undefined);
  const metadata = (value: unknown) => (typeof value === "object" && value !== null ? value : {});
  return JSON.stringify({
    access_token: access,
    refresh_token: refresh,
    token_type: "bearer",
    expires_at: exp,
    expires_in: Math.max(0, exp - Math.floor(nowMs / 1000)),
    user: {
      id: text(claims.sub) ?? "",
      aud: text(claims.aud) ?? "authenticated",
      role: text(claims.role),
      email: text(claims.email),
      app_metadata: metadata(claims.app_metadata),
      user_metadata: metadata(claims.user_metadata),
      created_at: "",
    },
  });
}

function legacyStore(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/**
 * `sessionKey` is the identity client's storage key. Other keys (the PKCE verifier
 * of a sign-in started here) live in memory only. `legacy` is where earlier versions
 * of the shell kept the session: one found there at start moves to the vault and is
 * removed.
 */
export function desktopSessionStorage(
  sessionKey: string,
  vault: TokenVault = keychainVault,
  legacy: Storage | null = legacyStore(),
): SupportedStorage {
  const memory = new Map<string, string>();
  let restored: Promise<void> | null = null;
  let written: { access: string; refresh: string } | null = null;

  const forgetLegacy = () => {
    try {
      legacy?.removeItem(sessionKey);
    } catch {
      /* storage may be blocked */
    }
  };

  const store = async (session: StoredSession): Promise<boolean> => {
    const { access_token: access, refresh_token: refresh } = session;
    if (written?.access === access && written.refresh === refresh) return true;
    const ok = await vault.write(access, refresh);
    written = ok ? { access, refresh } : null;
    return ok;
  };

  // Once per page: the vault's pair wins (the overlay may have refreshed it since); a
  // session only on disk is moved to the vault, and leaves the disk once it is there.
  const restore = async () => {
    let legacyText: string | null = null;
    try {
      legacyText = legacy?.getItem(sessionKey) ?? null;
    } catch {
      legacyText = null;
    }
    const pair = await vault.read();
    if (memory.has(sessionKey)) return;
    if (pair) {
      written = pair;
      memory.set(sessionKey, sessionFromTokens(pair.access, pair.refresh));
      if (legacyText !== null) forgetLegacy();
      return;
    }
    const legacySession = readSession(legacyText);
    if (legacySession) {
      memory.set(sessionKey, JSON.stringify(legacySession));
      if (await store(legacySession)) forgetLegacy();
    } else if (legacyText !== null) {
      forgetLegacy();
    }
  };

  return {
    async getItem(key) {
      if (key === sessionKey && !memory.has(key)) {
        restored ??= restore();
        await restored;
      }
      return memory.get(key) ?? null;
    },
    async setItem(key, value) {
      memory.set(key, value);
      if (key !== sessionKey) return;
      forgetLegacy();
      const session = readSession(value);
      if (session) await store(session);
    },
    async removeItem(key) {
      memory.delete(key);
      if (key !== sessionKey) return;
      written = null;
      forgetLegacy();
      await vault.remove();
    },
  };
}
