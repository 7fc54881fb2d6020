// One assistant turn: resolve the session, send the message, read the answer's event
// stream into the run store, re-attach to a run that is still going on the server
// after a stall, a conflict or a reload, and hand finished edit batches to the editor.
import type { Editor } from "@tiptap/core";
import { apiClient } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { queryClient } from "../core/api/queryClient.ts";
import { queryKeys } from "../core/api/queryKeys.ts";
import { checklistQueryKey } from "../core/onboarding/checklistReport.ts";
import { trackEvent } from "../core/analytics/analytics.ts";
import { openEventStream, type EventStreamDeps } from "../core/stream/openEventStream.ts";
import { readEventStream, SseStalledError, STREAM_IDLE_LIMIT_MS, STREAM_STALLED, type StreamEvent } from "../core/stream/reader.ts";
import { markdownSegments, posToProjectionOffset, type MarkdownProjection } from "../editor/proposedEdits/markdownProjection.ts";
import type { CowriterEdit, EditBatch } from "../editor/proposedEdits/types.ts";
import { cowriterRunStore } from "./runStore.ts";
import { parseStreamEvent, type StreamRunEvent } from "./streamEvents.ts";
import { messageFailureEvent, RUN_CONFLICT_TEXT, RUN_GONE_TEXT, isQuotaOrPlanError, type RunErrorEvent } from "./runErrors.ts";

export type RunMode = "ask" | "edit" | "plan";

export interface RunAnchor {
  kind: string;
  from: number;
  to: number;
  text: string;
}

export interface RunEditRequest {
  prompt: string;
  /** Editor positions. */
  selection?: { from: number; to: number };
  tier?: "fluent" | "smart" | "native";
  mode?: RunMode;
  /** Editor positions. */
  anchor?: RunAnchor;
  scope?: unknown;
  attachmentIds?: string[];
  attachmentSection?: unknown;
  skillId?: string;
  skillParams?: Record<string, unknown>;
  documentId?: string | null;
  documentRevision?: number;
  context?: unknown;
  sources?: string[];
}

export const MAX_SNAPSHOT_CHARS = 32_000;
export const MAX_ANCHOR_UNITS = 8_000;
const STALLS_BEFORE_GIVING_UP = 3;
const FUNNEL_SESSION_KEY = "kestro_cowriter_message_reported";

let idleLimitMs = STREAM_IDLE_LIMIT_MS;

/** The idle limit of assistant and plan streams; only development pages change it. */
export function setStreamIdleLimit(ms: number): void {
  idleLimitMs = ms > 0 ? ms : STREAM_IDLE_LIMIT_MS;
}

export function streamIdleLimit(): number {
  return idleLimitMs;
}

// Tests replace the transport; the product uses the page's fetch with the session.
let streamDeps: EventStreamDeps | undefined;
export function setEventStreamDeps(deps: EventStreamDeps | undefined): void {
  streamDeps = deps;
}

export function eventStreamDeps(): EventStreamDeps | undefined {
  return streamDeps;
}

const store = () => cowriterRunStore.getState();

// ---- request body ------------------------------------------------------------------

/** Cuts an anchor text to 8,000 UTF-16 units without splitting a surrogate pair. */
export function limitAnchorText(text: string): { text: string; textTotalChars?: number } {
  if (text.length <= MAX_ANCHOR_UNITS) return { text };
  const unit = text.charCodeAt(MAX_ANCHOR_UNITS - 1);
  const end = unit >= 0xd800 && unit <= 0xdbff ? MAX_ANCHOR_UNITS - 1 : MAX_ANCHOR_UNITS;
  return { text: text.slice(0, end), textTotalChars: text.length };
}

export function buildRunBody(request: RunEditRequest, editor: Editor | null): Record<string, unknown> {
  const projection: MarkdownProjection | null = editor ? markdownSegments(editor.state.doc) : null;
  const toOffset = (pos: number) => (projection ? posToProjectionOffset(projection, pos) : pos);
  const body: Record<string, unknown> = { prompt: request.prompt.trim() };
  const snapshot = projection?.text ?? "";
  if (snapshot.length <= MAX_SNAPSHOT_CHARS) body.documentSnapshot = snapshot;
  body.documentRevision = request.documentRevision ?? 0;
  if (request.selection) body.selection = { from: toOffset(request.selection.from), to: toOffset(request.selection.to) };
  if (request.tier) body.tier = request.tier;
  if (request.mode) body.mode = request.mode;
  if (request.anchor) {
    const { kind, from, to, text } = request.anchor;
    body.anchor = { kind, from: toOffset(from), to: toOffset(to), ...limitAnchorText(text) };
  }
  if (request.scope !== undefined) body.scope = request.scope;
  if (request.attachmentIds && request.attachmentIds.length > 0) body.attachmentIds = request.attachmentIds;
  if (request.attachmentSection !== undefined) body.attachmentSection = request.attachmentSection;
  if (request.skillId) body.skillId = request.skillId;
  if (request.skillParams) body.skillParams = request.skillParams;
  if (request.context !== undefined) body.context = request.context;
  if (request.sources) body.sources = request.sources;
  return body;
}

// ---- event routing -----------------------------------------------------------------

interface RunContext {
  controller: AbortController;
  documentId: string | null;
  stallRecovery: boolean;
  /** Edits since the last batch was closed. */
  edits: CowriterEdit[];
  batch: EditBatch | null;
  conflict: boolean;
  stallText: string | null;
}

function newContext(controller: AbortController, documentId: string | null, stallRecovery: boolean): RunContext {
  return { controller, documentId, stallRecovery, edits: [], batch: null, conflict: false, stallText: null };
}

export function routeEvent(ctx: RunContext, data: unknown): void {
  if (!store().isCurrentRun(ctx.controller)) return;
  const ev = parseStreamEvent(data);
  if (!ev) return;
  switch (ev.type) {
    case "run_start":
      if (ev.runId) store().setActiveRun(ev.runId);
      break;
    case "text_delta":
      if (ev.text) store().appendStreamingText(ev.text);
      break;
    case "thinking":
      if (ev.text) store().appendThinking(ev.text);
      break;
    case "tool_call":
      store().addToolEvent({ callId: ev.callId, tool: ev.tool, args: ev.args, status: "running" });
      break;
    case "tool_result":
      store().resolveToolEvent(ev.callId, ev.ok, ev.data, ev.error);
      break;
    case "edit":
      ctx.edits.push(ev.edit);
      break;
    case "edit_batch_done":
      closeBatch(ctx, ev);
      break;
    case "plan":
      store().setPendingPlan(ev.messageId, ev.plan);
      break;
    case "question":
      store().setPendingQuestion(ev.messageId, ev.question);
      break;
    case "upsell":
      store().setPendingUpsell(ev);
      break;
    case "contract":
      store().setContractNotice({ status: ev.status, message: ev.message });
      break;
    case "context_report":
      store().setContextReport(ev.report);
      break;
    case "message_end":
      void queryClient.invalidateQueries({ queryKey: checklistQueryKey });
      break;
    case "error":
      routeError(ctx, ev);
      break;
  }
}

function closeBatch(ctx: RunContext, ev: Extract<StreamRunEvent, { type: "edit_batch_done" }>): void {
  const batch: EditBatch = {
    batchId: ev.batchId,
    documentRevision: ev.documentRevision,
    source: "cowriter",
    // Each batch carries the edits since the previous one, so a second batch of the
    // same run never repeats the first one's edits.
    edits: ctx.edits,
  };
  ctx.edits = [];
  if (ev.searchReplaceBlocks) batch.searchReplaceBlocks = ev.searchReplaceBlocks;
  if (ev.summary) batch.summary = ev.summary;
  if (ev.documentId) batch.documentId = ev.documentId;
  ctx.batch = batch;
  store().applyOrHoldBatch(batch, batch.documentId ?? ctx.documentId ?? null);
  store().recordBatchMeta(batch.batchId, batch.summary ?? null);
}

function routeError(ctx: RunContext, ev: RunErrorEvent): void {
  const message = typeof ev.message === "string" && ev.message ? ev.message : "stream failed";
  if (ctx.stallRecovery && ev.status === 409) {
    ctx.conflict = true;
    return;
  }
  if (ctx.stallRecovery && ev.code === STREAM_STALLED) {
    ctx.stallText = message;
    return;
  }
  store().setStreamError(message, { code: ev.code ?? null, clearSession: ev.status === 404 });
  if (isQuotaOrPlanError(message)) void queryClient.invalidateQueries({ queryKey: queryKeys.user.quota });
}

/** The "error" event for a failure thrown while reading a stream. */
function readFailureEvent(err: unknown, fallback: string): RunErrorEvent {
  if (err instanceof SseStalledError) return { type: "error", message: err.message, code: STREAM_STALLED };
  const message = err instanceof Error && err.message ? err.message : fallback;
  return { type: "error", message };
}

const isAbort = (err: unknown, controller: AbortController) =>
  controller.signal.aborted || (err instanceof DOMException && err.name === "AbortError");

async function readInto(ctx: RunContext, body: ReadableStream<Uint8Array>, onEventId?: (id: string) => void) {
  await readEventStream(body, {
    idleLimitMs,
    signal: ctx.controller.signal,
    onEvent: (event: StreamEvent) => routeEvent(ctx, event.data),
    onEventId,
  });
}

/** Step shared by sending and attaching: refresh quota, settle, report dropped edits. */
function finishRun(ctx: RunContext): void {
  void queryClient.invalidateQueries({ queryKey: queryKeys.user.quota });
  if (ctx.controller.signal.aborted) {
    store().settleRun(ctx.controller);
    return;
  }
  const dropped = ctx.edits.length;
  if (dropped > 0) {
    const error = `stream ended without edit_batch_done — ${dropped} ${dropped === 1 ? "edit dropped" : "edits dropped"}`;
    store().settleRun(ctx.controller, { error, errorCode: null });
  } else {
    store().settleRun(ctx.controller);
  }
}

// ---- sessions ------------------------------------------------------------------------

interface SessionRecord {
  id: string;
  archived?: boolean;
  status?: string;
}

function listOf(data: unknown): SessionRecord[] {
  const inner = (data as { data?: unknown } | null)?.data ?? data;
  return Array.isArray(inner) ? (inner as SessionRecord[]) : [];
}

async function resolveSession(documentId: string | null): Promise<string> {
  if (!documentId) {
    const res = await apiClient.post<{ data: SessionRecord }>(apiEndpoints.cowriter.sessions, {});
    return res.data.data.id;
  }
  const list = await apiClient.get(apiEndpoints.cowriter.sessions, { params: { documentId, limit: 1 } });
  const first = listOf(list.data)[0];
  if (first && !first.archived && first.status !== "archived") return first.id;
  const res = await apiClient.post<{ data: SessionRecord }>(apiEndpoints.cowriter.sessions, { documentId });
  return res.data.data.id;
}

interface ActiveRun {
  runId: string;
  status: string;
  documentId: string | null;
}

/** The session's run as the server sees it; a failed read counts as none. */
export async function readActiveRun(sessionId: string): Promise<ActiveRun | null> {
  try {
    const res = await apiClient.get<{ data: { run: ActiveRun | null } | ActiveRun | null }>(apiEndpoints.cowriter.activeRun(sessionId));
    const data = res.data?.data ?? null;
    const run = data && "run" in data ? data.run : (data as ActiveRun | null);
    return run && typeof run.runId === "string" ? run : null;
  } catch {
    return null;
  }
}

function reportFirstMessage(): void {
  try {
    if (sessionStorage.getItem(FUNNEL_SESSION_KEY)) return;
    sessionStorage.setItem(FUNNEL_SESSION_KEY, "1");
  } catch {
    // Storage refused: report anyway.
  }
  trackEvent("cowriter_message");
}

// ---- sending and attaching ---------------------------------------------------------

/** Sends one message and reads its answer; resolves with the run's edit batch or null. */
export async function runEdit(editor: Editor | null, request: RunEditRequest): Promise<EditBatch | null> {
  const documentId = request.documentId ?? null;
  const controller = new AbortController();
  store().startRun(controller, documentId);
  const ctx = newContext(controller, documentId, true);
  try {
    let sessionId = store().pinnedSessionId(documentId);
    if (!sessionId) {
      let created: string;
      try {
        created = await resolveSession(documentId);
      } catch (err) {
        store().settleRun(controller, { error: err instanceof Error && err.message ? err.message : "failed to create session" });
        return null;
      }
      if (controller.signal.aborted) return null;
      // Two quick messages for one document share the session the first one pinned.
      sessionId = store().pinnedSessionId(documentId);
      if (!sessionId) {
        sessionId = created;
        if (store().isCurrentRun(controller)) store().setSessionId(created, documentId);
      }
    }
    if (store().pinnedSessionId(documentId) !== sessionId) {
      store().settleRun(controller);
      return null;
    }

    const response = await openEventStream(
      {
        method: "POST",
        path: apiEndpoints.cowriter.sessionMessages(sessionId),
        body: buildRunBody(request, editor),
        signal: controller.signal,
        withCredentials: true,
      },
      streamDeps,
    );
    if (!response.ok || !response.body) {
      // A 409 (another run is active) is noted by the router and handled below.
      routeEvent(ctx, await messageFailureEvent(response));
    } else {
      reportFirstMessage();
      try {
        await readInto(ctx, response.body);
      } catch (err) {
        if (isAbort(err, controller)) return null;
        routeEvent(ctx, readFailureEvent(err, "stream interrupted"));
      }
    }

    if (ctx.conflict || ctx.stallText !== null) {
      const run = await readActiveRun(sessionId);
      if (!store().isCurrentRun(controller)) return null;
      if (run?.status === "running") return await attachToRun(run, ctx.documentId);
      if (ctx.stallText !== null) store().setStreamError(ctx.stallText, { code: STREAM_STALLED });
      else store().setStreamError(RUN_CONFLICT_TEXT);
      return null;
    }
    return ctx.batch;
  } catch (err) {
    if (!isAbort(err, controller) && store().isCurrentRun(controller)) {
      store().setStreamError(err instanceof Error && err.message ? err.message : "stream failed");
    }
    return null;
  } finally {
    if (store().isCurrentRun(controller)) finishRun(ctx);
  }
}

/**
 * Reads a run that is still going on the server from its first event, and again from
 * the last event seen after each stall; the third stall in a row ends it.
 */
export async function attachToRun(run: { runId: string; documentId?: string | null }, fallbackDocumentId: string | null = null): Promise<EditBatch | null> {
  const documentId = run.documentId ?? fallbackDocumentId;
  const controller = new AbortController();
  store().startRun(controller, documentId);
  store().setActiveRun(run.runId);
  const ctx = newContext(controller, documentId, false);
  let lastEventId = "0";
  let stalls = 0;
  try {
    for (;;) {
      const response = await openEventStream(
        {
          method: "GET",
          path: `${apiEndpoints.cowriter.runStream(run.runId)}?${new URLSearchParams({ lastEventId })}`,
          signal: controller.signal,
        },
        streamDeps,
      );
      if (!response.ok || !response.body) {
        const message = response.status === 404 ? RUN_GONE_TEXT : `cowriter/runs/${run.runId}/stream failed (${response.status})`;
        routeEvent(ctx, { type: "error", message, status: response.status });
        break;
      }
      try {
        await readInto(ctx, response.body, (id) => (lastEventId = id));
        break;
      } catch (err) {
        if (isAbort(err, controller)) break;
        if (err instanceof SseStalledError) {
          stalls += 1;
          if (stalls < STALLS_BEFORE_GIVING_UP) continue;
        }
        routeEvent(ctx, readFailureEvent(err, "run stream interrupted"));
        break;
      }
    }
    return ctx.batch;
  } catch (err) {
    if (!isAbort(err, controller) && store().isCurrentRun(controller)) store().setStreamError("run stream failed");
    return null;
  } finally {
    if (store().isCurrentRun(controller)) finishRun(ctx);
  }
}
