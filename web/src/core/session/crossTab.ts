// Sign-out across the tabs of one browser: a broadcast channel and, for browsers or
// contexts without one, a storage event. Failures of either are ignored.
export const AUTH_CHANNEL = "kestro-auth";
export const LOGOUT_STORAGE_KEY = "kestro-auth-logout-broadcast";

export function broadcastSignOut(now: number = Date.now()): void {
  try {
    if (typeof BroadcastChannel !== "undefined") {
      const channel = new BroadcastChannel(AUTH_CHANNEL);
      channel.postMessage({ type: "logout", at: now });
      channel.close();
    }
  } catch {
    /* broadcast may be unavailable */
  }
  try {
    localStorage.setItem(LOGOUT_STORAGE_KEY, String(now));
  } catch {
    /* storage may be blocked */
  }
}

let installed = false;

/** Calls `onSignOut` when another tab signs out; installed once per page. */
export function installCrossTabSignOutListener(onSignOut: () => void): void {
  if (installed || typeof window === "undefined") return;
  installed = true;
  try {
    if (typeof BroadcastChannel !== "undefined") {
      const channel = new BroadcastChannel(AUTH_CHANNEL);
      channel.onmessage = (event: MessageEvent) => {
        const data: unknown = event.data;
        if (typeof data === "object" && data !== null && (data as { type?: unknown }).type === "logout") onSignOut();
      };
    }
  } catch {
    /* broadcast may be unavailable */
  }
  window.addEventListener("storage", (event) => {
    if (event.key === LOGOUT_STORAGE_KEY && event.newValue !== null) onSignOut();
  });
}
