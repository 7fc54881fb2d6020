// The plan card under the chat thread: the steps the assistant proposed, ticked and
// renamed by the writer, then run one after another with live progress. Pausing waits
// for the current step to finish; a step whose result the server prepared but never
// delivered can be previewed and staged for review.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { Link } from "react-router";
import { Loader2, Pencil, Trash2 } from "lucide-react";
import type { Editor } from "@tiptap/core";
import { apiClient } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import type { EditBatch } from "../../editor/proposedEdits/types.ts";
import { executePlan, handPlanStepBatch } from "../planStream.ts";
import { PlanController, type PlanRunArgs } from "./planController.ts";
import { planHeader, planMainButton, type PlanData, type StepState } from "./planState.ts";
import { fetchStepResult, stageStepResult, type StepResult } from "./stepResult.ts";
import "./plan.css";

export function editorSnapshot(editor: Editor | null): string {
  if (!editor || editor.isDestroyed) return "";
  return editor.getText({ blockSeparator: "\n\n" });
}

function newController(plan: PlanData): PlanController {
  return new PlanController(plan, {
    userId: () => authStore.getState().user?.id ?? null,
    execute: (req) => executePlan(req),
    setPaused: async (sessionId, planMessageId, paused) => {
      const path = apiEndpoints.cowriter.planPause(sessionId, planMessageId);
      if (paused) await apiClient.post(path, {});
      else await apiClient.delete(path);
    },
    handBatch: (batch, fallback, userId) => void handPlanStepBatch(batch as EditBatch, fallback, userId),
    warn: (message) => console.warn(message),
  });
}

export interface PlanCardProps {
  plan: PlanData;
  sessionId: string;
  planMessageId: string;
  documentId: string | null;
  editor: Editor | null;
  tier: string | null;
  onDiscard(): void;
  documentTitle?(id: string): string | undefined;
}

export function PlanCard(props: PlanCardProps) {
  const t = useT();
  const { plan, sessionId, planMessageId } = props;
  const controller = useMemo(() => newController(plan), [plan]);
  useEffect(() => () => controller.dispose(), [controller]);
  const state = useSyncExternalStore(controller.subscribe, controller.getState);
  useEffect(() => {
    let user = authStore.getState().user?.id ?? null;
    return authStore.subscribe((s) => {
      const next = s.user?.id ?? null;
      if (next !== user) {
        user = next;
        controller.userChanged();
      }
    });
  }, [controller]);

  const runArgs = (): PlanRunArgs => ({
    sessionId,
    planMessageId,
    documentId: props.documentId,
    documentSnapshot: editorSnapshot(props.editor),
    documentRevision: 0,
    ...(props.tier ? { tier: props.tier } : {}),
  });

  const header = planHeader(plan, state);
  const main = planMainButton(plan, state);
  const statuses = Object.values(state.steps);
  const anyPrepared = statuses.some((s) => s.status === "prepared");
  const anyFailed = statuses.some((s) => s.status === "failed");
  const failedCount = statuses.filter((s) => s.status === "failed").length;
  const firstDocument = plan.steps.map((s) => state.steps[s.id]?.documentId).find((id): id is string => !!id);

  return (
    <section className="cw-card cw-plan" aria-label={t(header.key, header.vars)} data-testid="plan-card">
      <header className="cw-plan__header">
        <strong data-testid="plan-header">{t(header.key, header.vars)}</strong>
        {plan.summary && <span className="cw-plan__summary">{plan.summary}</span>}
      </header>
      <ol className="cw-plan__steps">
        {plan.steps.map((def, i) => (
          <StepRow
            key={def.id}
            n={i + 1}
            title={def.title}
            details={def.details}
            estimate={def.estimate}
            step={state.steps[def.id]!}
            running={state.runningStepId === def.id}
            executing={state.isExecuting}
            onToggle={() => controller.toggleApproval(def.id)}
            onRename={(title) => controller.setTitleOverride(def.id, title)}
            resultControl={<SavedResult sessionId={sessionId} planMessageId={planMessageId} stepId={def.id} editor={props.editor} />}
          />
        ))}
      </ol>
      {anyPrepared && !anyFailed && <p className="cw-card__note">{t("cowriter.plan.recovered_results")}</p>}
      {firstDocument && (
        <p className="cw-card__note">
          {t("cowriter.plan.document_link_prefix")} <Link to={`/documents/${encodeURIComponent(firstDocument)}`}>{props.documentTitle?.(firstDocument) || t("cowriter.plan.document_link_fallback")}</Link>
        </p>
      )}
      {state.pauseFailed && <p className="cw-card__note" role="alert">{t("cowriter.plan.pause_failed")}</p>}
      {state.executionFailed && <p className="cw-card__note" role="alert">{t("cowriter.plan.execution_failed")}</p>}
      {!state.isExecuting && failedCount > 0 && <p className="cw-card__note">{t("cowriter.plan.steps_failed", { count: failedCount })}</p>}
      {state.resumeFailed && <p className="cw-card__note" role="alert">{t("cowriter.plan.resume_failed")}</p>}
      <footer className="cw-plan__actions">
        {main.kind === "done_badge" && <span className="cw-tag cw-plan__done">{t("cowriter.plan.done_badge")}</span>}
        {main.kind === "button" && (
          <button type="button" className="cw-card__action cw-card__action--primary" disabled={main.disabled} onClick={() => void controller.approve(runArgs())}>
            {t(main.text.key, main.text.vars)}
          </button>
        )}
        {state.isExecuting && (
          <button type="button" className="cw-card__action" disabled={state.isPausePending} onClick={() => void controller.pause(sessionId, planMessageId)}>
            {state.isPausePending ? t("cowriter.plan.pause_pending") : t("cowriter.plan.pause")}
          </button>
        )}
        {state.isPaused && !state.isExecuting && (
          <button type="button" className="cw-card__action cw-card__action--primary" onClick={() => void controller.resume(runArgs())}>
            {t("cowriter.plan.resume")}
          </button>
        )}
        {!state.isExecuting && !state.isPaused && (
          <button
            type="button"
            className="cw-card__action cw-plan__discard"
            aria-label={t("cowriter.plan.discard_title")}
            title={t("cowriter.plan.discard_title")}
            onClick={() => {
              controller.reset();
              props.onDiscard();
            }}
          >
            <Trash2 size={14} aria-hidden />
          </button>
        )}
      </footer>
    </section>
  );
}

const MARKS: Partial<Record<StepState["status"], string>> = { prepared: "·", done: "✓", failed: "✕", skipped: "–" };

function StepRow(props: {
  n: number;
  title: string;
  details?: string | undefined;
  estimate?: string | undefined;
  step: StepState;
  running: boolean;
  executing: boolean;
  onToggle(): void;
  onRename(title: string): void;
  resultControl: React.ReactNode;
}) {
  const t = useT();
  const { step } = props;
  const [editing, setEditing] = useState<string | null>(null);
  const shown = step.titleOverride ?? props.title;
  const canEdit = !props.executing && step.status !== "prepared";
  const noChanges = step.status === "done" && step.hasChanges === false;
  const showMark = props.executing || step.status !== "pending";
  const commit = () => {
    if (editing !== null) props.onRename(editing);
    setEditing(null);
  };
  return (
    <li className="cw-plan__step" data-status={step.status} data-approved={step.approved} style={step.approved ? undefined : { opacity: 0.55 }}>
      <span className="cw-plan__mark">
        {props.running || step.status === "running" ? (
          <Loader2 size={14} className="cw-spin" aria-label={t("cowriter.plan.running")} />
        ) : showMark ? (
          <span aria-hidden>{noChanges ? "·" : (MARKS[step.status] ?? "·")}</span>
        ) : (
          <input
            type="checkbox"
            checked={step.approved}
            disabled={props.executing}
            aria-label={t("cowriter.plan.approve_step_aria", { n: props.n, title: shown })}
            onChange={props.onToggle}
          />
        )}
      </span>
      <span className="cw-plan__body">
        {editing !== null ? (
          <input
            className="cw-plan__title-input"
            autoFocus
            value={editing}
            aria-label={t("cowriter.plan.edit_title")}
            onChange={(e) => setEditing(e.target.value)}
            onBlur={commit}
            onKeyDown={(e) => {
              if (e.key === "Enter") commit();
              else if (e.key === "Escape") setEditing(null);
            }}
          />
        ) : (
          <span
            className="cw-plan__title"
            title={step.titleOverride ? t("cowriter.plan.modified_title", { title: props.title }) : undefined}
            onDoubleClick={() => canEdit && setEditing(shown)}
          >
            {shown}
          </span>
        )}
        {step.titleOverride && <span className="cw-tag">{t("cowriter.plan.modified_tag")}</span>}
        {noChanges && <span className="cw-tag">{t("cowriter.plan.no_changes_tag")}</span>}
        {canEdit && editing === null && (
          <button type="button" className="cw-plan__edit" aria-label={t("cowriter.plan.edit_title")} onClick={() => setEditing(shown)}>
            <Pencil size={11} aria-hidden />
          </button>
        )}
        {!step.titleOverride && props.details && <small className="cw-plan__details">{props.details}</small>}
        {props.estimate && <small className="cw-plan__details">· {props.estimate}</small>}
        {step.status === "prepared" && (
          <>
            <span className="cw-tag">{t("cowriter.plan.prepared_tag")}</span>
            {props.resultControl}
          </>
        )}
      </span>
    </li>
  );
}

function SavedResult(props: { sessionId: string; planMessageId: string; stepId: string; editor: Editor | null }) {
  const t = useT();
  const [result, setResult] = useState<StepResult | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const load = async () => {
    setLoading(true);
    setNote(null);
    try {
      setResult(await fetchStepResult(props.sessionId, props.planMessageId, props.stepId));
    } catch {
      setNote(t("cowriter.plan.review_result_failed"));
    } finally {
      setLoading(false);
    }
  };
  if (!result) {
    return (
      <>
        <button type="button" className="cw-card__action" disabled={loading} onClick={() => void load()}>
          {t("cowriter.plan.review_result")}
        </button>
        {note && <small role="alert">{note}</small>}
      </>
    );
  }
  const blocks = result.batch?.searchReplaceBlocks ?? [];
  const edits = result.batch?.edits ?? [];
  return (
    <div className="cw-plan__result" data-testid="plan-result">
      <p className="cw-card__note">{t("cowriter.plan.result_preview_notice")}</p>
      {result.text && <p>{result.text}</p>}
      {blocks.map((b) => (
        <p key={b.id} className="cw-plan__diff">
          {b.searchContent && <del>{b.searchContent}</del>} <ins>{b.replaceContent}</ins>
        </p>
      ))}
      {edits.map((e) => (
        <p key={e.id} className="cw-plan__diff">
          {result.baseSnapshot && typeof e.from === "number" && typeof e.to === "number" && <del>{result.baseSnapshot.slice(e.from, e.to)}</del>} <ins>{e.text ?? ""}</ins>
        </p>
      ))}
      <button
        type="button"
        className="cw-card__action"
        onClick={() => setNote(t(stageStepResult(result, props.editor) ? "cowriter.plan.result_staged" : "cowriter.plan.result_conflict"))}
      >
        {t("cowriter.plan.stage_result")}
      </button>
      {note && <p className="cw-card__note" role="status">{note}</p>}
    </div>
  );
}
