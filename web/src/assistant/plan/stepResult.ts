// The saved result of a step the server prepared but never delivered. It is staged for
// review (never accepted on its own) only when nothing has moved since the step ran:
// same writer, same document on screen, the same text the step was computed against.
import type { Editor } from "@tiptap/core";
import { apiClient } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { authStore } from "../../core/session/authStore.ts";
import { editorStore } from "../../editor/editorStore.ts";
import type { EditBatch } from "../../editor/proposedEdits/types.ts";
import { cowriterRunStore } from "../runStore.ts";
import { batchHasChanges } from "./planState.ts";

export interface StepResult {
  type: "plan_step_done";
  stepId: string;
  batch?: EditBatch;
  text?: string;
  baseSnapshot?: string;
  documentId?: string;
  matchesBaseSnapshot?: boolean;
  currentDocumentContent?: string;
  /** Who asked for it; a result outlives neither the writer nor the page. */
  ownerId: string | null;
}

export async function fetchStepResult(sessionId: string, planMessageId: string, stepId: string): Promise<StepResult> {
  const ownerId = authStore.getState().user?.id ?? null;
  let body: unknown;
  try {
    body = (await apiClient.get(apiEndpoints.cowriter.planResult(sessionId, planMessageId, stepId))).data;
  } catch (err) {
    const status = (err as { status?: unknown }).status;
    throw new Error(`result recovery failed (${typeof status === "number" ? status : 0})`);
  }
  const raw = ((body as { data?: unknown } | null)?.data ?? body) as Record<string, unknown> | null;
  if (!raw || raw.type !== "plan_step_done" || raw.stepId !== stepId) throw new Error("Invalid saved plan result");
  return { ...(raw as unknown as StepResult), ownerId };
}

export interface StageHost {
  userId(): string | null;
  openDocumentId(): string | null;
  apply(batch: EditBatch, documentId: string): string;
}

const defaultHost: StageHost = {
  userId: () => authStore.getState().user?.id ?? null,
  openDocumentId: () => editorStore.getState().documentId,
  apply: (batch, documentId) => cowriterRunStore.getState().applyOrHoldBatch(batch, documentId, { ownerId: authStore.getState().user?.id ?? "" }),
};

/** Stages the result for review when every condition holds; false means "the document moved on". */
export function stageStepResult(result: StepResult, editor: Editor | null, host: StageHost = defaultHost): boolean {
  const user = host.userId();
  if (!user || result.ownerId !== user) return false;
  if (!result.documentId || result.documentId !== host.openDocumentId()) return false;
  if (!editor || editor.isDestroyed) return false;
  if (!result.batch || !batchHasChanges(result.batch)) return false;
  if (result.matchesBaseSnapshot !== true) return false;
  if (typeof result.currentDocumentContent !== "string" || result.currentDocumentContent !== editor.getHTML()) return false;
  return host.apply(result.batch, result.documentId) === "applied";
}
