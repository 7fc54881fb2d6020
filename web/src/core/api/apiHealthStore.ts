// The reachability gate. After a transport failure no call goes out for a cooldown;
// then exactly one call (the probe) may try. Its HTTP answer, whatever the status,
// reopens the gate; its transport failure doubles the cooldown (5 s up to 60 s).
// A copy of the cooldown lives in session storage so a reload keeps it.
import { create } from "zustand";

export const API_HEALTH_STORAGE_KEY = "kestro.apiHealth.probeAfter";
export const MIN_COOLDOWN_MS = 5_000;
export const MAX_COOLDOWN_MS = 60_000;

export interface ApiHealthState {
  reachable: boolean;
  /** Epoch ms before which no probe may go out; 0 while reachable. */
  probeAfter: number;
  cooldownMs: number;
  probeInFlight: boolean;
  /** Marker of the latest admitted probe request. */
  latestProbe: symbol | null;
  markUnreachable(): void;
  markReachable(): void;
  /** Admits a request (true) or refuses it (false). */
  consumeProbe(): boolean;
  /** Ends the cooldown: the next call may go out as the probe (the network came back, the writer acted). */
  allowProbeNow(): void;
}

function storage(): Storage | null {
  try {
    return typeof sessionStorage === "undefined" ? null : sessionStorage;
  } catch {
    return null;
  }
}

export function readStoredCooldown(now: number): { probeAfter: number; cooldownMs: number } | null {
  const store = storage();
  let raw: string | null = null;
  try {
    raw = store?.getItem(API_HEALTH_STORAGE_KEY) ?? null;
  } catch {
    return null;
  }
  if (!raw) return null;
  let record: unknown;
  try {
    record = JSON.parse(raw);
  } catch {
    return null;
  }
  if (typeof record !== "object" || record === null) return null;
  const { probeAfter, cooldownMs } = record as Record<string, unknown>;
  if (typeof probeAfter !== "number" || typeof cooldownMs !== "number") return null;
  if (probeAfter <= now) {
    try {
      store?.removeItem(API_HEALTH_STORAGE_KEY);
    } catch {
      /* storage may be blocked */
    }
    return null;
  }
  return { probeAfter, cooldownMs };
}

export function createApiHealthStore(now: () => number = Date.now) {
  const stored = readStoredCooldown(now());
  return create<ApiHealthState>()((set, get) => ({
    reachable: stored === null,
    probeAfter: stored?.probeAfter ?? 0,
    cooldownMs: stored?.cooldownMs ?? MIN_COOLDOWN_MS,
    probeInFlight: false,
    latestProbe: null,
    markUnreachable() {
      const state = get();
      const cooldownMs = state.reachable ? MIN_COOLDOWN_MS : Math.min(state.cooldownMs * 2, MAX_COOLDOWN_MS);
      const probeAfter = now() + cooldownMs;
      set({ reachable: false, probeAfter, cooldownMs, probeInFlight: false });
      try {
        storage()?.setItem(API_HEALTH_STORAGE_KEY, JSON.stringify({ probeAfter, cooldownMs }));
      } catch {
        /* storage may be blocked */
      }
    },
    markReachable() {
      set({ reachable: true, probeAfter: 0, cooldownMs: MIN_COOLDOWN_MS, probeInFlight: false });
      try {
        storage()?.removeItem(API_HEALTH_STORAGE_KEY);
      } catch {
        /* storage may be blocked */
      }
    },
    allowProbeNow() {
      const state = get();
      if (!state.reachable && !state.probeInFlight && state.probeAfter > now()) set({ probeAfter: now() });
    },
    consumeProbe() {
      const state = get();
      if (state.reachable) return true;
      if (state.probeInFlight || now() < state.probeAfter) return false;
      set({ probeInFlight: true });
      return true;
    },
  }));
}

export type ApiHealthStore = ReturnType<typeof createApiHealthStore>;

export const apiHealthStore = createApiHealthStore();

// The network is back: waiting out the cooldown would only delay what is queued.
if (typeof window !== "undefined") window.addEventListener("online", () => apiHealthStore.getState().allowProbeNow());
