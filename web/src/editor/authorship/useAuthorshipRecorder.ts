// The recorder of the document workspace, mounted by the editor core: one per editor
// view, on while the open document records and the authorship module is not off.
import { useEffect, useMemo, useRef } from "react";
import { apiClient } from "../../core/api/apiClient.ts";
import { API_BASE, joinApiUrl } from "../../core/api/apiBase.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { authStore } from "../../core/session/authStore.ts";
import { randomUuid } from "../../core/randomId.ts";
import { AuthorshipRecorder, type RecorderDeps, type RecorderState } from "./recorder.ts";
import type { AuthorshipEvent, CapturedEvent } from "./eventCapture.ts";

const env = import.meta.env as Record<string, string | undefined>;
const SURFACE_VERSION = env.VITE_APP_VERSION?.trim() || "0.0.0-dev";

/**
 * The unload upload: a keep-alive POST that outlives the page. False when it could not
 * start (no fetch, signed out, the call threw), so the caller tries an ordinary POST.
 */
export function sendEventsOnUnload(
  events: AuthorshipEvent[],
  fetchImpl: typeof fetch | null = typeof globalThis.fetch === "function" ? globalThis.fetch.bind(globalThis) : null,
): boolean {
  if (events.length === 0) return true;
  const token = authStore.getState().accessToken;
  if (typeof fetchImpl !== "function" || !token) return false;
  try {
    void fetchImpl(joinApiUrl(API_BASE.replace(/\/$/, ""), apiEndpoints.authorship.eventsBatch), {
      method: "POST",
      keepalive: true,
      credentials: "omit",
      headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
      body: JSON.stringify({ events }),
    }).catch(() => undefined);
    return true;
  } catch {
    return false;
  }
}

export function browserRecorderDeps(): RecorderDeps {
  return {
    post: async (events) => {
      await apiClient.post(apiEndpoints.authorship.eventsBatch, { events }, { timeout: 60_000 });
    },
    sendOnUnload: (events) => sendEventsOnUnload(events),
    newId: randomUuid,
    now: () => Date.now(),
    random: Math.random,
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    warn: (message) => console.warn(message),
    surfaceVersion: SURFACE_VERSION,
  };
}

export function newSessionId(): string {
  return randomUuid();
}

export interface AuthorshipRecorderHandle {
  onEvent(event: CapturedEvent, documentId?: string): void;
  flushNow(): Promise<void>;
}

export function useAuthorshipRecorder(state: RecorderState): AuthorshipRecorderHandle {
  const latest = useRef(state);
  // Read at the time of each event; updated after commit, so a clean-up still sees the
  // document and session it belonged to.
  useEffect(() => {
    latest.current = state;
  });
  const recorder = useMemo(() => new AuthorshipRecorder(browserRecorderDeps(), () => latest.current), []);

  // The queue leaves on "pagehide", which every way of leaving fires (closing the tab too).
  // No "beforeunload" listener: one more there changes how the browser ends the page and
  // let a closing stale tab's last save overwrite words another tab had saved.
  // Only while the document records, so a page that records nothing ends as before.
  useEffect(() => {
    if (!state.enabled) return;
    const leave = () => recorder.flushOnUnload();
    window.addEventListener("pagehide", leave);
    return () => {
      window.removeEventListener("pagehide", leave);
      void recorder.flush();
    };
  }, [recorder, state.enabled]);
  useEffect(() => () => recorder.dispose(), [recorder]);

  // A switch of document or session sends what was queued for the previous one.
  useEffect(() => () => void recorder.flush(), [recorder, state.documentId, state.sessionId]);

  return useMemo(() => ({ onEvent: (event, documentId) => recorder.onEvent(event, documentId), flushNow: () => recorder.flush() }), [recorder]);
}
