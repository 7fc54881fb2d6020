// Where the plan card lives in the chat: the plan the current run proposed, or a saved
// one the writer reopened from the thread. A new run drops a reopened plan; a plan
// never outlives its session, its chat or the writer who reopened it.
import { useEffect, useMemo, useState } from "react";
import { useStore } from "zustand";
import type { Editor } from "@tiptap/core";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { cowriterRunStore } from "../runStore.ts";
import { fetchSessionDetail, type CowriterMessage } from "../sessions.ts";
import { PlanCard } from "./PlanCard.tsx";
import { parsePlan, type PlanData } from "./planState.ts";

export interface PlanHostProps {
  sessionId: string | null;
  documentId: string | null;
  editor: Editor | null;
  tier: string | null;
  messages: readonly CowriterMessage[];
  documentTitle?(id: string): string | undefined;
}

export function PlanHost(props: PlanHostProps) {
  const t = useT();
  const pending = useStore(cowriterRunStore, (s) => s.pendingPlan);
  const streaming = useStore(cowriterRunStore, (s) => s.isStreaming);
  const [reopened, setReopened] = useState<{ messageId: string; plan: PlanData; sessionId: string } | null>(null);
  const [reopenFailed, setReopenFailed] = useState(false);

  useEffect(() => {
    if (streaming) setReopened(null);
  }, [streaming]);
  useEffect(() => setReopened(null), [props.sessionId, props.documentId]);

  const pendingPlan = useMemo(() => (pending ? parsePlan(pending.plan) : null), [pending]);
  const saved = props.messages.filter((m) => m.role === "assistant" && parsePlan(m.plan) !== null);
  const shown = pendingPlan && pending ? { messageId: pending.messageId, plan: pendingPlan } : reopened?.sessionId === props.sessionId ? reopened : null;

  const reopen = async (messageId: string) => {
    const sessionId = props.sessionId;
    const user = authStore.getState().user?.id ?? null;
    if (!sessionId) return;
    setReopenFailed(false);
    try {
      const detail = await fetchSessionDetail(sessionId);
      const plan = parsePlan(detail.messages.find((m) => m.id === messageId)?.plan);
      if (!plan || authStore.getState().user?.id !== user || cowriterRunStore.getState().pinnedSessionId(props.documentId) !== sessionId) return;
      setReopened({ messageId, plan, sessionId });
    } catch {
      setReopenFailed(true);
    }
  };

  return (
    <>
      {saved
        .filter((m) => m.id !== shown?.messageId)
        .map((m) => (
          <div key={m.id} className="cw-plan-saved">
            <ol>
              {parsePlan(m.plan)!.steps.map((s) => (
                <li key={s.id}>{s.title}</li>
              ))}
            </ol>
            {props.sessionId && (
              <button type="button" className="cw-card__action" disabled={streaming} onClick={() => void reopen(m.id)}>
                {t("cowriter.plan.review_saved")}
              </button>
            )}
          </div>
        ))}
      {reopenFailed && <p className="cw-card__note" role="alert">{t("cowriter.plan.review_saved_failed")}</p>}
      {shown && props.sessionId && (
        <PlanCard
          key={`${props.sessionId}:${shown.messageId}`}
          plan={shown.plan}
          sessionId={props.sessionId}
          planMessageId={shown.messageId}
          documentId={props.documentId}
          editor={props.editor}
          tier={props.tier}
          onDiscard={() => {
            if (pending?.messageId === shown.messageId) cowriterRunStore.getState().clearPendingPlan();
            setReopened(null);
          }}
          {...(props.documentTitle ? { documentTitle: props.documentTitle } : {})}
        />
      )}
    </>
  );
}
