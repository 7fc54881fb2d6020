// Idempotency keys of checkout requests, one per purchase scope. A writer who clicks
// "Continue with checkout" twice, or reloads while the request is out, gets the same
// checkout session back from the server instead of a second one. Keys live in memory
// and in session storage (so a reload in the same tab keeps them) for 10 minutes.
import { randomUuid } from "../core/randomId.ts";

export const CHECKOUT_KEY_PREFIX = "kestro:billing:checkout-request:";
export const CHECKOUT_KEY_TTL_MS = 600_000;
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

interface KeyStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
  key(index: number): string | null;
  readonly length: number;
}

export interface CheckoutRequestKeysDeps {
  storage: () => KeyStorage | null;
  now: () => number;
  uuid: () => string;
}

/** "<uuid>|<created ms>" when it is a v4 UUID stamped within the last 10 minutes, else null. */
function validKey(value: string | null | undefined, now: number): string | null {
  if (!value) return null;
  const bar = value.lastIndexOf("|");
  if (bar < 0) return null;
  const id = value.slice(0, bar);
  const created = Number(value.slice(bar + 1));
  if (!UUID_V4.test(id) || !Number.isFinite(created) || created > now || now - created >= CHECKOUT_KEY_TTL_MS) return null;
  return id;
}

export function createCheckoutRequestKeys(deps: CheckoutRequestKeysDeps) {
  const memory = new Map<string, string>();
  const storageKey = (scope: string) => CHECKOUT_KEY_PREFIX + encodeURIComponent(scope);

  const read = (scope: string): string | null => {
    try {
      return deps.storage()?.getItem(storageKey(scope)) ?? null;
    } catch {
      return null;
    }
  };

  const renew = (scope: string): string => {
    const id = deps.uuid();
    const value = `${id}|${deps.now()}`;
    memory.set(scope, value);
    try {
      deps.storage()?.setItem(storageKey(scope), value);
    } catch {
      /* storage may be blocked: memory still holds it */
    }
    return id;
  };

  return {
    getOrCreate(scope: string): string {
      const now = deps.now();
      return validKey(memory.get(scope), now) ?? validKey(read(scope), now) ?? renew(scope);
    },
    renew,
    clearAll(): void {
      memory.clear();
      try {
        const storage = deps.storage();
        if (!storage) return;
        const doomed: string[] = [];
        for (let i = 0; i < storage.length; i++) {
          const key = storage.key(i);
          if (key?.startsWith(CHECKOUT_KEY_PREFIX)) doomed.push(key);
        }
        for (const key of doomed) storage.removeItem(key);
      } catch {
        /* storage may be blocked */
      }
    },
  };
}

export const checkoutRequestKeys = createCheckoutRequestKeys({
  storage: () => (typeof sessionStorage === "undefined" ? null : sessionStorage),
  now: () => Date.now(),
  uuid: randomUuid,
});
