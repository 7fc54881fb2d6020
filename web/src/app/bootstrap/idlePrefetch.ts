// Loads the app layout and the document workspace code in the background once the page
// is idle, so the first signed-in page after onboarding opens without waiting.
import { useEffect } from "react";
import { AppLayoutPage, routePage } from "../routes.tsx";

const IDLE_TIMEOUT_MS = 2_000;
const NO_IDLE_CALLBACK_DELAY_MS = 300;

export function scheduleIdlePrefetch(load: () => void = defaultLoad): () => void {
  let cancelled = false;
  let idleHandle: number | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const run = () => {
    if (!cancelled) load();
  };
  const frame = requestAnimationFrame(() => {
    if (cancelled) return;
    if (typeof window.requestIdleCallback === "function") {
      idleHandle = window.requestIdleCallback(run, { timeout: IDLE_TIMEOUT_MS });
    } else {
      timer = setTimeout(run, NO_IDLE_CALLBACK_DELAY_MS);
    }
  });
  return () => {
    cancelled = true;
    cancelAnimationFrame(frame);
    if (idleHandle !== undefined) window.cancelIdleCallback?.(idleHandle);
    clearTimeout(timer);
  };
}

function defaultLoad(): void {
  AppLayoutPage.preload();
  routePage("/documents/:documentId")?.preload();
}

/** Prefetches while the calling component is shown; leaving cancels a prefetch not yet started. */
export function useIdlePrefetch(): void {
  useEffect(() => scheduleIdlePrefetch(), []);
}
