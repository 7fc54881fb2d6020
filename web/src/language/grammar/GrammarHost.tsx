// Mounted with the signed-in layout: keeps one grammar controller for the open editor
// while the document shows and the grammar module is on, and publishes it. The
// controller is rebuilt when the document, the editor, the language or the writer
// changes, so no answer for an old context ever lands.
import { useEffect } from "react";
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { authStore } from "../../core/session/authStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { useModuleFlagsLoaded, useToolState } from "../../core/flags/hooks.ts";
import { editorStore, useEditorStore } from "../../editor/editorStore.ts";
import { canUse } from "../../billing/index.ts";
import { GrammarController, type GrammarDeps } from "./grammarController.ts";
import { grammarScanStore } from "./grammarScanStore.ts";
import { addIgnoredTerm, postFixApplied, scanGrammar, sendFixAppliedOnExit } from "./grammarApi.ts";
import { FixAppliedQueue } from "./fixAppliedQueue.ts";
import { CACHE_FRESH_MS } from "./scanText.ts";
import { saveAfterFix } from "./saveAfterFix.ts";

let pageQueue: FixAppliedQueue | null = null;

/** One queue per page, shared by every controller. */
function fixAppliedQueue(): FixAppliedQueue {
  pageQueue ??= new FixAppliedQueue({
    now: () => Date.now(),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
    post: postFixApplied,
    sendOnExit: sendFixAppliedOnExit,
    onPageExit(handler) {
      window.addEventListener("pagehide", handler);
      window.addEventListener("beforeunload", handler);
      document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "hidden") handler();
      });
    },
  });
  return pageQueue;
}

export function browserGrammarDeps(queryClient: QueryClient): GrammarDeps {
  // A cached answer holds the whole masked text: once it is too old to use, it goes.
  queryClient.setQueryDefaults(["grammar", "scan"], { gcTime: CACHE_FRESH_MS });
  return {
    queryClient,
    scan: scanGrammar,
    canUse,
    refreshQuota: () => void queryClient.invalidateQueries({ queryKey: queryKeys.user.quota }),
    currentContext: () => ({
      documentId: editorStore.getState().documentId,
      userId: authStore.getState().user?.id ?? null,
      language: editorStore.getState().grammarLanguage,
    }),
    save: (editor) => saveAfterFix(editor, queryClient),
    queueFixApplied: (rules) => fixAppliedQueue().add(rules),
    addIgnoredTerm,
    onScanCompleted: (documentId, at) => grammarScanStore.setState({ lastCompletedScan: { documentId, at } }),
    now: () => Date.now(),
  };
}

export function GrammarHost() {
  const queryClient = useQueryClient();
  const editor = useEditorStore((s) => s.editorInstance);
  const documentId = useEditorStore((s) => s.documentId);
  const language = useEditorStore((s) => s.grammarLanguage);
  const userId = authStore((s) => s.user?.id ?? null);
  const onDocument = uiStore((s) => s.activeSurface?.kind === "document");
  const flagsLoaded = useModuleFlagsLoaded();
  const state = useToolState("grammar");
  const active = Boolean(editor) && onDocument && flagsLoaded && state === "on";

  useEffect(() => {
    if (!active || !editor) return;
    const controller = new GrammarController(editor, { documentId, userId, language }, browserGrammarDeps(queryClient));
    grammarScanStore.setState({ editor, controller });
    return () => {
      controller.dispose();
      if (grammarScanStore.getState().controller === controller) grammarScanStore.setState({ editor: null, controller: null });
    };
  }, [active, editor, documentId, userId, language, queryClient]);
  return null;
}

export default GrammarHost;
