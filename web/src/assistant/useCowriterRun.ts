// The run hook of the assistant's views: the run store's state, `runEdit` bound to the
// editor, and the re-attach to a run that is still going on the server when a session
// is pinned while nothing is being read (so a run survives a reload).
import { useCallback, useEffect } from "react";
import type { Editor } from "@tiptap/core";
import { useStore } from "zustand";
import { attachToRun, readActiveRun, runEdit, type RunEditRequest } from "./runClient.ts";
import { cowriterRunStore } from "./runStore.ts";

// Sessions already checked for a running run in this page.
const checkedSessions = new Set<string>();

export function useCowriterRun(editor: Editor | null) {
  const state = useStore(cowriterRunStore);
  const { sessionId, isStreaming } = state;

  useEffect(() => {
    if (!sessionId || isStreaming || checkedSessions.has(sessionId)) return;
    checkedSessions.add(sessionId);
    void (async () => {
      const run = await readActiveRun(sessionId);
      const now = cowriterRunStore.getState();
      if (run?.status !== "running" || now.isStreaming || now.sessionId !== sessionId) return;
      await attachToRun(run, now.sessionDocumentId);
    })();
  }, [sessionId, isStreaming]);

  const send = useCallback((request: RunEditRequest) => runEdit(editor, request), [editor]);

  return {
    ...state,
    runEdit: send,
    cancel: state.cancelRun,
  };
}
