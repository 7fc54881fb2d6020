// The transport of plan execution: POST the approved steps and read the step events
// with the same reader, idle limit and 401 refresh-and-retry as a message. A plan
// stream is never re-attached; a failure becomes one "error" event. The plan card
// decides what the events mean; finished step batches go through `handPlanStepBatch`.
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { openEventStream } from "../core/stream/openEventStream.ts";
import { readEventStream, SseStalledError, STREAM_STALLED } from "../core/stream/reader.ts";
import type { EditBatch } from "../editor/proposedEdits/types.ts";
import { eventStreamDeps, streamIdleLimit } from "./runClient.ts";
import { cowriterRunStore, type BatchHandOver } from "./runStore.ts";

export interface PlanExecuteBody {
  approvedStepIds: string[];
  modifiedSteps?: Array<{ id: string; title: string }>;
  documentSnapshot: string;
  documentRevision: number;
  tier?: string;
}

export interface PlanExecution {
  sessionId: string;
  planMessageId: string;
  body: PlanExecuteBody;
  signal: AbortSignal;
  onEvent(event: Record<string, unknown>): void;
}

/** Runs one execution request to its end; aborting it is silent. */
export async function executePlan(run: PlanExecution): Promise<void> {
  const emitError = (message: string, extra: Record<string, unknown> = {}) => {
    if (!run.signal.aborted) run.onEvent({ type: "error", message, ...extra });
  };
  let response: Response;
  try {
    response = await openEventStream({
      method: "POST",
      path: apiEndpoints.cowriter.planExecute(run.sessionId, run.planMessageId),
      body: run.body,
      signal: run.signal,
      withCredentials: true,
    }, eventStreamDeps());
  } catch (err) {
    emitError(err instanceof Error && err.message ? err.message : "stream interrupted");
    return;
  }
  if (!response.ok || !response.body) {
    emitError(`cowriter/plan/${run.planMessageId}/execute failed (${response.status})`, { status: response.status });
    return;
  }
  try {
    await readEventStream(response.body, {
      idleLimitMs: streamIdleLimit(),
      signal: run.signal,
      onEvent: (event) => {
        if (typeof event.data === "object" && event.data !== null) run.onEvent(event.data as Record<string, unknown>);
      },
    });
  } catch (err) {
    if (run.signal.aborted) return;
    if (err instanceof SseStalledError) emitError(err.message, { code: STREAM_STALLED });
    else emitError(err instanceof Error && err.message ? err.message : "stream interrupted");
  }
}

/**
 * A finished step's batch goes in at once (accepted), or waits for its document. The
 * document the batch names wins over the one the plan was approved in: a step may
 * edit another document, and its edits must never land in the one on screen.
 */
export function handPlanStepBatch(batch: EditBatch, fallbackDocumentId: string | null, userId: string): BatchHandOver {
  const hasChanges = (batch.edits?.length ?? 0) > 0 || (batch.searchReplaceBlocks?.length ?? 0) > 0;
  if (!hasChanges) return "dropped";
  return cowriterRunStore
    .getState()
    .applyOrHoldBatch(batch, batch.documentId || fallbackDocumentId || null, { autoAccept: true, ownerId: userId });
}
