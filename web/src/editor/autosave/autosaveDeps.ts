// The autosave cycle's connection to the app: the documents API, the signed-in
// session, toasts, the reachability gate and the browser.
import type { QueryClient } from "@tanstack/react-query";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { API_BASE, joinApiUrl } from "../../core/api/apiBase.ts";
import { isApiError } from "../../core/api/apiError.ts";
import { apiHealthStore } from "../../core/api/apiHealthStore.ts";
import { authStore } from "../../core/session/authStore.ts";
import { analyticsSessionId } from "../../core/analytics/analytics.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { t } from "../../core/i18n/t.ts";
import { getDocument, patchDocument, saveConflictCopy } from "../../core/documents/documentsApi.ts";
import { documentSchema, documentVersionsKey, type DocumentRecord } from "../../core/documents/documentTypes.ts";
import type { AutosaveDeps } from "./autosaveController.ts";

/** A save sent with the platform's fetch so that it survives the page's end; never throws. */
async function flushDocument(documentId: string, body: Record<string, unknown>, keepalive: boolean): Promise<DocumentRecord | null> {
  const token = authStore.getState().accessToken;
  if (!token) return null;
  const headers: Record<string, string> = { "Content-Type": "application/json", Authorization: `Bearer ${token}` };
  const sessionId = analyticsSessionId();
  if (sessionId) headers["x-posthog-session-id"] = sessionId;
  try {
    const response = await fetch(joinApiUrl(API_BASE, apiEndpoints.documents.byId(documentId)), {
      method: "PUT",
      headers,
      body: JSON.stringify(body),
      credentials: "omit",
      keepalive,
    });
    if (!response.ok) return null;
    const parsed = documentSchema.safeParse(((await response.json()) as { data?: unknown }).data);
    return parsed.success ? parsed.data : null;
  } catch {
    return null;
  }
}

function gateWait(now: number): number {
  const { reachable, probeAfter, probeInFlight } = apiHealthStore.getState();
  if (reachable) return 0;
  if (probeAfter > now) return probeAfter - now;
  return probeInFlight ? 1000 : 0;
}

async function writeClipboard(text: string): Promise<"ok" | "unavailable" | "refused"> {
  if (typeof navigator === "undefined" || !navigator.clipboard?.writeText) return "unavailable";
  try {
    await navigator.clipboard.writeText(text);
    return "ok";
  } catch {
    return "refused";
  }
}

export function browserAutosaveDeps(queryClient: QueryClient): AutosaveDeps {
  return {
    queryClient,
    patch: patchDocument,
    get: getDocument,
    saveConflictCopy: async (documentId, content) => {
      const version = await saveConflictCopy(documentId, content);
      // An open History list shows the copy the conflict toast points to.
      void queryClient.invalidateQueries({ queryKey: documentVersionsKey(documentId) });
      return version;
    },
    flush: flushDocument,
    userId: () => authStore.getState().user?.id ?? null,
    hasAccessToken: () => !!authStore.getState().accessToken,
    isApiError: (e): e is import("./autosaveController.ts").SaveError => isApiError(e),
    toast: (toast) => {
      addNotification(toast);
    },
    text: (key) => t(key),
    writeClipboard,
    isOffline: () => typeof navigator !== "undefined" && navigator.onLine === false,
    gateWait: () => gateWait(Date.now()),
    setTimer: (fn, ms) => window.setTimeout(fn, ms),
    clearTimer: (h) => window.clearTimeout(h as number),
    addWindowListener: (type, listener) => {
      const target: EventTarget = type === "visibilitychange" ? document : window;
      target.addEventListener(type, listener);
      return () => target.removeEventListener(type, listener);
    },
    isVisible: () => document.visibilityState === "visible",
    now: () => Date.now(),
  };
}
