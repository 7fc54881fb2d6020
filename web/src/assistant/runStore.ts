// The one in-memory record of the assistant's current run (nothing is persisted):
// streamed text, reasoning, tool calls, the proposed plan, question, upsell or contract
// notice, errors, the session pinned for a document, and the edit batches that wait
// for their document to be on screen. A run is identified by its cancellation handle,
// so late events, errors or settles of a replaced run change nothing.
import { create } from "zustand";
import type { Editor } from "@tiptap/core";
import { apiClient } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { authStore } from "../core/session/authStore.ts";
import { uiStore } from "../core/ui/uiStore.ts";
import { editorStore } from "../editor/editorStore.ts";
import type { EditBatch } from "../editor/proposedEdits/types.ts";

export interface ToolEvent {
  callId: string;
  tool: string;
  args: unknown;
  status: "running" | "ok" | "error";
  data?: unknown;
  error?: unknown;
}

export interface AssistantQuestion {
  header?: string;
  question: string;
  options: Array<{ value: string; label: string; description?: string }>;
  multiSelect?: boolean;
  allowOther?: boolean;
}

export interface ContextReport {
  ceilingTokens: number;
  usedTokens: number;
  systemChars: number;
  refsChars: number;
  document: { totalChars: number; includedChars: number } | null;
  history: { includedMessages: number; droppedMessages: number };
}

export interface UpsellEvent {
  type: "upsell";
  upsellId: string;
  variant?: string;
  capability?: string;
  targetPlan?: string;
  headline?: string;
  [key: string]: unknown;
}

export interface HeldBatch {
  documentId: string;
  batch: EditBatch;
  heldAt: number;
  /** The user the batch belongs to; another signed-in user never receives it. */
  ownerId: string | null;
  autoAccept?: boolean;
}

export type BatchHandOver = "applied" | "held" | "dropped";

/** A held batch is given up after this long without its document on screen. */
export const HELD_BATCH_MAX_AGE_MS = 600_000;

export interface CowriterRunState {
  isStreaming: boolean;
  error: string | null;
  errorCode: string | null;
  lastSummary: string | null;
  streamingText: string;
  thinking: string;
  lastBatchId: string | null;
  sessionId: string | null;
  sessionDocumentId: string | null;
  contextReport: ContextReport | null;
  toolEvents: ToolEvent[];
  pendingPlan: { messageId: string; plan: unknown } | null;
  pendingQuestion: { messageId: string; question: AssistantQuestion } | null;
  contractNotice: { status: string; message: string } | null;
  pendingUpsell: UpsellEvent | null;
  runDocumentId: string | null;
  carriedSession: { sessionId: string; documentId: string } | null;
  activeRunId: string | null;
  abortController: AbortController | null;
  heldBatches: HeldBatch[];

  startRun(controller: AbortController, documentId: string | null): void;
  isCurrentRun(controller: AbortController): boolean;
  cancelRun(): void;
  settleRun(controller: AbortController, patch?: Partial<CowriterRunState>): void;
  setSessionId(id: string | null, documentId?: string | null): void;
  pinnedSessionId(documentId: string | null): string | null;
  carrySessionToDocument(sessionId: string, documentId: string): void;
  takeCarriedSession(documentId: string): { sessionId: string; documentId: string } | null;
  setActiveRun(runId: string | null): void;
  appendStreamingText(text: string): void;
  appendThinking(text: string): void;
  addToolEvent(event: ToolEvent): void;
  resolveToolEvent(callId: string, ok: boolean, data: unknown, error?: unknown): void;
  setPendingPlan(messageId: string, plan: unknown): void;
  setPendingQuestion(messageId: string, question: AssistantQuestion): void;
  setContractNotice(notice: { status: string; message: string }): void;
  setPendingUpsell(upsell: UpsellEvent | null): void;
  setContextReport(report: ContextReport | null): void;
  setStreamError(message: string, options?: { code?: string | null; clearSession?: boolean }): void;
  clearError(): void;
  recordBatchMeta(batchId: string, summary: string | null): void;
  clearPendingPlan(): void;
  clearPendingQuestion(): void;
  clearContractNotice(): void;
  clearPendingUpsell(): void;
  applyOrHoldBatch(batch: EditBatch, documentId: string | null, options?: { ownerId?: string; autoAccept?: boolean }): BatchHandOver;
  flushHeldBatches(): void;
}

/** Where batches go: the signed-in user, the editor showing a document, the clock. */
export interface BatchHost {
  now(): number;
  signedInUserId(): string | null;
  /** The live editor of the document when it is the one on screen, else null. */
  targetEditor(documentId: string): Editor | null;
}

export const defaultBatchHost: BatchHost = {
  now: () => Date.now(),
  signedInUserId: () => authStore.getState().user?.id ?? null,
  targetEditor(documentId) {
    const { editorInstance, documentId: open } = editorStore.getState();
    const surface = uiStore.getState().activeSurface;
    if (!editorInstance || editorInstance.isDestroyed || open !== documentId) return null;
    if (surface?.kind !== "document" || surface.documentId !== documentId) return null;
    // A document editor turns editable once its text is loaded; before that it shows a
    // placeholder that edits must not be anchored against.
    if (!editorInstance.isEditable || !("addCowriterEditBatch" in editorInstance.commands)) return null;
    return editorInstance;
  },
};

let batchHost: BatchHost = defaultBatchHost;
// Batch ids already handed over or held in this page: each is accepted once.
const seenBatchIds = new Set<string>();

/** Tests swap the host; the real one reads the auth, editor and UI stores. */
export function setBatchHost(host: BatchHost): void {
  batchHost = host;
}

export function forgetSeenBatchIds(): void {
  seenBatchIds.clear();
}

function handToEditor(editor: Editor, batch: EditBatch, autoAccept: boolean | undefined): void {
  editor.commands.addCowriterEditBatch(batch);
  if (autoAccept) editor.commands.acceptCowriterBatchEdits(batch.batchId);
}

// An empty editor has usually not loaded its text yet: edits that need existing text
// would anchor against nothing, so they wait.
function needsLoadedText(batch: EditBatch): boolean {
  const blocks = batch.searchReplaceBlocks ?? [];
  return blocks.some((b) => b.searchContent.trim() !== "") || (batch.edits ?? []).some((e) => e.kind !== "insert");
}

const idle = {
  isStreaming: false,
  error: null,
  errorCode: null,
  lastSummary: null,
  streamingText: "",
  thinking: "",
  lastBatchId: null,
  toolEvents: [] as ToolEvent[],
  pendingPlan: null,
  pendingQuestion: null,
  contractNotice: null,
  pendingUpsell: null,
  activeRunId: null,
};

export const cowriterRunStore = create<CowriterRunState>()((set, get) => ({
  ...idle,
  sessionId: null,
  sessionDocumentId: null,
  contextReport: null,
  runDocumentId: null,
  carriedSession: null,
  abortController: null,
  heldBatches: [],

  startRun(controller, documentId) {
    get().abortController?.abort();
    set({ ...idle, abortController: controller, runDocumentId: documentId, isStreaming: true });
  },
  isCurrentRun: (controller) => get().abortController === controller,
  cancelRun() {
    const { abortController, activeRunId } = get();
    abortController?.abort();
    if (activeRunId) void apiClient.post(apiEndpoints.cowriter.runCancel(activeRunId)).catch(() => {});
    set({ abortController: null, isStreaming: false, activeRunId: null });
  },
  settleRun(controller, patch) {
    if (get().abortController !== controller) return;
    set({ abortController: null, isStreaming: false, activeRunId: null, toolEvents: [], ...patch });
  },
  setSessionId: (id, documentId = null) => set({ sessionId: id, sessionDocumentId: id ? documentId : null }),
  pinnedSessionId(documentId) {
    const { sessionId, sessionDocumentId } = get();
    return sessionId && sessionDocumentId === documentId ? sessionId : null;
  },
  carrySessionToDocument: (sessionId, documentId) => set({ carriedSession: { sessionId, documentId } }),
  takeCarriedSession(documentId) {
    const carried = get().carriedSession;
    if (!carried || carried.documentId !== documentId) return null;
    set({ carriedSession: null });
    return carried;
  },
  setActiveRun: (runId) => set({ activeRunId: runId }),
  appendStreamingText: (text) => set((s) => ({ streamingText: s.streamingText + text })),
  appendThinking: (text) => set((s) => ({ thinking: s.thinking + text })),
  addToolEvent: (event) => set((s) => ({ toolEvents: [...s.toolEvents, event] })),
  resolveToolEvent(callId, ok, data, error) {
    const status = ok ? "ok" : "error";
    set((s) => {
      const known = s.toolEvents.some((e) => e.callId === callId);
      if (!known) return { toolEvents: [...s.toolEvents, { callId, tool: "unknown", args: null, status, data, error }] };
      return { toolEvents: s.toolEvents.map((e) => (e.callId === callId ? { ...e, status, data, error } : e)) };
    });
  },
  setPendingPlan: (messageId, plan) => set({ pendingPlan: { messageId, plan } }),
  setPendingQuestion: (messageId, question) => set({ pendingQuestion: { messageId, question }, isStreaming: false }),
  setContractNotice: (notice) => set({ contractNotice: notice, isStreaming: false }),
  setPendingUpsell: (upsell) => set({ pendingUpsell: upsell }),
  setContextReport: (report) => set({ contextReport: report }),
  setStreamError(message, options = {}) {
    set({ error: message, errorCode: options.code ?? null });
    if (options.clearSession) set({ sessionId: null, sessionDocumentId: null });
  },
  clearError: () => set({ error: null, errorCode: null }),
  recordBatchMeta: (batchId, summary) => set({ lastBatchId: batchId, lastSummary: summary }),
  clearPendingPlan: () => set({ pendingPlan: null }),
  clearPendingQuestion: () => set({ pendingQuestion: null }),
  clearContractNotice: () => set({ contractNotice: null }),
  clearPendingUpsell: () => set({ pendingUpsell: null }),

  applyOrHoldBatch(batch, documentId, options = {}) {
    const user = batchHost.signedInUserId();
    if (options.ownerId !== undefined && options.ownerId !== user) return "dropped";
    if (seenBatchIds.has(batch.batchId)) return "dropped";
    seenBatchIds.add(batch.batchId);
    if (!documentId) return "dropped";
    const editor = batchHost.targetEditor(documentId);
    if (editor) {
      handToEditor(editor, batch, options.autoAccept);
      return "applied";
    }
    // Stamped with the user signed in now, so a batch never reaches another account.
    const held: HeldBatch = { documentId, batch, heldAt: batchHost.now(), ownerId: options.ownerId ?? user };
    if (options.autoAccept) held.autoAccept = true;
    watchHeldBatchesOnce();
    set((s) => ({ heldBatches: [...s.heldBatches, held] }));
    return "held";
  },

  flushHeldBatches() {
    const held = get().heldBatches;
    if (held.length === 0) return;
    const user = batchHost.signedInUserId();
    const now = batchHost.now();
    const kept: HeldBatch[] = [];
    const ready: HeldBatch[] = [];
    for (const item of held) {
      if (item.ownerId !== user || now - item.heldAt > HELD_BATCH_MAX_AGE_MS) continue;
      const editor = batchHost.targetEditor(item.documentId);
      if (!editor || (editor.state.doc.textContent.trim() === "" && needsLoadedText(item.batch))) kept.push(item);
      else ready.push(item);
    }
    // The list is updated before the editor work, so a flush it triggers sees no duplicates.
    set({ heldBatches: kept });
    for (const item of ready) {
      const editor = batchHost.targetEditor(item.documentId);
      if (editor) handToEditor(editor, item.batch, item.autoAccept);
    }
  },
}));

let watching = false;
function watchHeldBatchesOnce(): void {
  if (watching) return;
  watching = true;
  watchHeldBatches();
}

/** Re-checks held batches whenever their number, the open editor or the surface changes. */
export function watchHeldBatches(): () => void {
  // After the current task: an editor that is loading turns editable in a microtask.
  let scheduled = false;
  const flush = () => {
    if (scheduled) return;
    scheduled = true;
    setTimeout(() => {
      scheduled = false;
      cowriterRunStore.getState().flushHeldBatches();
    }, 0);
  };
  const stops = [
    cowriterRunStore.subscribe((s, prev) => s.heldBatches.length !== prev.heldBatches.length && flush()),
    editorStore.subscribe((s, prev) => (s.documentId !== prev.documentId || s.editorInstance !== prev.editorInstance) && flush()),
    uiStore.subscribe((s, prev) => s.activeSurface !== prev.activeSurface && flush()),
    // A document whose text arrives later releases the batches that waited for it.
    editorStore.subscribe((s, prev) => s.persistedDocumentHtml !== prev.persistedDocumentHtml && flush()),
  ];
  return () => stops.forEach((stop) => stop());
}
