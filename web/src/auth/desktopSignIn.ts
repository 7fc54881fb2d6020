// The desktop end of the browser hand-off: the shell forwards "kestro://auth?code=..."
// and this page, which started the sign-in, exchanges the one-time code.
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { consumeDesktopState, isDesktop, listenAuthCallback } from "../core/desktop/nativeBridge.ts";
import { authStore } from "../core/session/authStore.ts";
import { installSession, type TokenPair } from "./signIn.ts";
import { loadProfile, reportSessionStarted } from "../core/session/sessionCalls.ts";

export async function receiveDesktopCode({ code, state }: { code: string; state: string | null }): Promise<boolean> {
  if (!consumeDesktopState(state)) {
    console.warn("[AuthBootstrap] desktop OAuth state missing or mismatched — ignoring deep link");
    return false;
  }
  try {
    const res = await apiClient.post<Envelope<Partial<TokenPair>>>(apiEndpoints.auth.overlayExchange, { code });
    const pair = res.data.data;
    if (!pair?.accessToken) throw new Error("Missing access token in exchange");
    if (!pair.refreshToken) throw new Error("Missing refresh token in exchange");
    await installSession({ accessToken: pair.accessToken, refreshToken: pair.refreshToken, expiresIn: pair.expiresIn });
    authStore.getState().setAccessToken(pair.accessToken);
    await loadProfile(pair.accessToken);
    void reportSessionStarted("google");
    return true;
  } catch (error) {
    console.warn("[AuthBootstrap] desktop OAuth exchange failed", error);
    return false;
  }
}

/** In the desktop shell, every forwarded sign-in code is exchanged; returns the unsubscribe. */
export function listenForDesktopSignIn(): () => void {
  if (!isDesktop()) return () => {};
  return listenAuthCallback((callback) => void receiveDesktopCode(callback));
}
