// The autosave cycle's connection to the app: the documents API, the signed-in
// session, toasts, the reachability gate, the journal on this device and the browser.
import type { QueryClient } from "@tanstack/react-query";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { ApiError, isApiError } from "../../core/api/apiError.ts";
import { apiHealthStore } from "../../core/api/apiHealthStore.ts";
import { authStore } from "../../core/session/authStore.ts";
import { registerSignOutCleanup } from "../../core/session/signOutCleanup.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { t } from "../../core/i18n/t.ts";
import { createDocument, getDocument, patchDocument, saveConflictCopy } from "../../core/documents/documentsApi.ts";
import { documentSchema, documentVersionsKey } from "../../core/documents/documentTypes.ts";
import type { AutosaveDeps, FlushOutcome, SaveError } from "./autosaveController.ts";
import { isRevisionConflict } from "./autosaveController.ts";
import { unsavedJournal } from "./unsavedJournal.ts";

/**
 * A failure that is not the server's clean refusal (an answer that could not be read,
 * a stored copy that is not a document) leaves the save's fate unknown: it is reported
 * like a lost answer, so the cycle asks the server what it holds before anything else.
 */
async function unknownOutcomeUnlessRefused<T>(call: Promise<T>): Promise<T> {
  try {
    return await call;
  } catch (error) {
    if (isApiError(error)) throw error;
    throw new ApiError("The server's answer could not be read", 0);
  }
}

/** The last save of a page or an editor going away; never rejects. */
async function flushDocument(documentId: string, body: Record<string, unknown>, keepalive: boolean): Promise<FlushOutcome> {
  try {
    const { data } = await apiClient.put<Envelope<unknown>>(apiEndpoints.documents.byId(documentId), body, { keepalive });
    const parsed = documentSchema.safeParse(data?.data);
    return parsed.success ? { kind: "stored", doc: parsed.data } : { kind: "failed" };
  } catch (error) {
    return isApiError(error) && isRevisionConflict(error) ? { kind: "refused" } : { kind: "failed" };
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
    patch: (documentId, body) => unknownOutcomeUnlessRefused(patchDocument(documentId, body)),
    get: getDocument,
    saveConflictCopy: async (documentId, content) => {
      const version = await saveConflictCopy(documentId, content);
      // An open History list shows the copy the conflict toast points to.
      void queryClient.invalidateQueries({ queryKey: documentVersionsKey(documentId) });
      return version;
    },
    createCopy: (body, idempotencyKey) => createDocument(body, { idempotencyKey }),
    flush: flushDocument,
    journal: unsavedJournal,
    onSignOut: registerSignOutCleanup,
    openGate: () => apiHealthStore.getState().allowProbeNow(),
    userId: () => authStore.getState().user?.id ?? null,
    hasAccessToken: () => !!authStore.getState().accessToken,
    isApiError: (e): e is SaveError => isApiError(e),
    toast: (toast) => {
      addNotification(toast);
    },
    text: (key, params) => t(key, params),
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

