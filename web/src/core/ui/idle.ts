// Starts non-urgent work once the page is idle: the browser's idle callback with a
// limit of 2000 ms, or 300 ms later where idle callbacks do not exist.
export const IDLE_TIMEOUT_MS = 2000;
export const IDLE_FALLBACK_MS = 300;

export function whenIdle(work: () => void, win: Pick<Window, "setTimeout" | "clearTimeout"> & Partial<Pick<Window, "requestIdleCallback" | "cancelIdleCallback">> = window): () => void {
  if (typeof win.requestIdleCallback === "function") {
    const handle = win.requestIdleCallback(() => work(), { timeout: IDLE_TIMEOUT_MS });
    return () => win.cancelIdleCallback?.(handle);
  }
  const handle = win.setTimeout(work, IDLE_FALLBACK_MS);
  return () => win.clearTimeout(handle);
}
