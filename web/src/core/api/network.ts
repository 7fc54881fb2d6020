// The browser's view of the network: whether it says it is offline, and when it
// last came back online (requests compare that with their own send time).
let lastOnlineAt = 0;
const onlineWaiters = new Set<() => void>();

if (typeof window !== "undefined") {
  window.addEventListener("online", () => {
    lastOnlineAt = Date.now();
    for (const wake of [...onlineWaiters]) wake();
  });
}

export function isOffline(): boolean {
  return typeof navigator !== "undefined" && navigator.onLine === false;
}

export function lastOnlineTime(): number {
  return lastOnlineAt;
}

/** Resolves at once when online, else at the next "online" event or after the time-out. Never rejects. */
export function waitForOnline(timeoutMs = 60_000): Promise<void> {
  if (!isOffline()) return Promise.resolve();
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      onlineWaiters.delete(done);
      resolve();
    };
    const timer = setTimeout(done, timeoutMs);
    onlineWaiters.add(done);
  });
}
