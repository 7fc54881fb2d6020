// The save cycle of the open document: 2 s after it turns dirty its HTML goes to the
// server with the revision it was made against. Conflicts load the server's copy and
// keep the writer's unsaved text as a conflict-copy version; failed saves back off
// and retry; a document left dirty is flushed as the page or the editor goes away.
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { QueryClient } from "@tanstack/react-query";
import { editorStore } from "../editorStore.ts";
import { documentCache } from "../../core/documents/documentCache.ts";
import { documentDetailKey, documentListsKey, documentRecentKey, type DocumentRecord } from "../../core/documents/documentTypes.ts";
import type { DocumentEditorController } from "../core/documentEditorController.ts";
import { documentPlainText } from "../core/plainText.ts";
import { createRetryScheduler, RESUME_DELAY_MS, type RetryScheduler, type RetrySchedulerDeps } from "./retryScheduler.ts";

export const AUTOSAVE_DELAY_MS = 2000;
const FLUSH_SPACING_MS = 1000;
const KEEPALIVE_LIMIT_BYTES = 60000;
/** How many sent texts of unknown fate a cycle remembers (a bound for very long outages). */
const UNKNOWN_OUTCOMES_LIMIT = 16;

export interface SaveError {
  message: string;
  status: number;
  body?: unknown;
  retryAfter?: string;
}

export interface AutosaveToast {
  type: "error" | "warning" | "success";
  title: string;
  message?: string;
  priority?: "critical" | "high" | "normal" | "low";
  durationMs?: number;
  action?: { label: string; onClick: () => void };
}

export interface AutosaveDeps {
  queryClient: QueryClient;
  patch(documentId: string, body: Record<string, unknown>): Promise<DocumentRecord>;
  get(documentId: string): Promise<DocumentRecord>;
  saveConflictCopy(documentId: string, content: string): Promise<unknown>;
  /** A save that must survive the page's end (keep-alive request); resolves with the stored copy or null. */
  flush(documentId: string, body: Record<string, unknown>, keepalive: boolean): Promise<DocumentRecord | null>;
  userId(): string | null;
  hasAccessToken(): boolean;
  isApiError(error: unknown): error is SaveError;
  toast(toast: AutosaveToast): void;
  text(key: string): string;
  writeClipboard(text: string): Promise<"ok" | "unavailable" | "refused">;
  isOffline(): boolean;
  gateWait(): number;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  addWindowListener(type: string, listener: (event: Event) => void): () => void;
  isVisible(): boolean;
  now(): number;
}

interface Cycle {
  documentId: string;
  startTimer: unknown;
  expectedRevision: number | null;
  expectedTaken: boolean;
  firstToastShown: boolean;
  spentToastShown: boolean;
  disposed: boolean;
  /** Own-write records kept while a retry is pending. */
  deferredForgets: Array<() => void>;
  /**
   * The HTML of this cycle's saves that got no answer or a server error: any of them
   * may be what the server stores now. The shared own-write records keep only the
   * last few writes, and a long run of retries with typing in between pushes the
   * first one out; without this list a save that landed unanswered would come back
   * from the server as someone else's change.
   */
  unknownOutcomes: string[];
  retryPending: boolean;
  /** Failed without a retry: the next edit starts a new cycle. */
  failedForGood: boolean;
  scheduler: RetryScheduler;
  lastFlushAt: number;
  removeListeners: Array<() => void>;
}

export function isRevisionConflict(error: SaveError): boolean {
  if (error.status !== 409) return false;
  const inner = (error.body as { error?: unknown } | undefined)?.error;
  if (inner === "REVISION_CONFLICT") return true;
  return typeof inner === "object" && inner !== null && (inner as { code?: unknown }).code === "REVISION_CONFLICT";
}

export function isRetryable(error: SaveError): boolean {
  return error.status === 0 || error.status === 408 || error.status === 429 || error.status >= 500;
}

export class AutosaveController {
  private cycle: Cycle | null = null;
  private disposed = false;
  private readonly unsubscribe: Array<() => void> = [];
  private readonly editor: Editor;

  constructor(
    private readonly controller: DocumentEditorController,
    private readonly deps: AutosaveDeps,
  ) {
    this.editor = controller.editor;
    this.unsubscribe.push(
      editorStore.subscribe((state, previous) => {
        if (state.documentId !== previous.documentId || state.editorInstance !== previous.editorInstance) {
          if (this.cycle && !this.ownsStore()) this.endCycle({ flushIfDirty: true });
        }
        if (state.isDirty && !previous.isDirty) this.startCycle();
        else if (!state.isDirty && previous.isDirty && this.cycle) this.endCycle({ flushIfDirty: false });
      }),
    );
    const onUpdate = () => {
      // A save that failed for good is tried again with the writer's next edit.
      if (this.cycle?.failedForGood && !this.controller.session.loading) {
        this.endCycle({ flushIfDirty: false });
        this.startCycle();
      }
    };
    this.editor.on("update", onUpdate);
    this.unsubscribe.push(() => this.editor.off("update", onUpdate));
  }

  private ownsStore(): boolean {
    const s = editorStore.getState();
    return s.editorInstance === this.editor && s.documentId === this.controller.session.documentId && s.documentId !== null;
  }

  /** Still current: same document, same editor, editor alive, same user as at the start. */
  private stillCurrent(cycle: Cycle, userAtStart: string | null): boolean {
    return (
      !this.disposed &&
      !this.editor.isDestroyed &&
      this.ownsStore() &&
      editorStore.getState().documentId === cycle.documentId &&
      this.deps.userId() === userAtStart
    );
  }

  private startCycle(): void {
    if (this.disposed || this.cycle || !this.ownsStore() || !editorStore.getState().isDirty) return;
    const documentId = editorStore.getState().documentId!;
    const cycle: Cycle = {
      documentId,
      startTimer: null,
      expectedRevision: null,
      expectedTaken: false,
      firstToastShown: false,
      spentToastShown: false,
      disposed: false,
      deferredForgets: [],
      unknownOutcomes: [],
      retryPending: false,
      failedForGood: false,
      scheduler: null as unknown as RetryScheduler,
      lastFlushAt: -Infinity,
      removeListeners: [],
    };
    const schedulerDeps: RetrySchedulerDeps = {
      attempt: () => void this.attempt(cycle),
      onNextEdit: (listener) => {
        const l = () => {
          if (!this.controller.session.loading) listener();
        };
        this.editor.on("update", l);
        return () => this.editor.off("update", l);
      },
      gateWait: () => this.deps.gateWait(),
      setTimer: (fn, ms) => this.deps.setTimer(fn, ms),
      clearTimer: (h) => this.deps.clearTimer(h),
      addWindowListener: (type, l) => this.deps.addWindowListener(type, l),
      isVisible: () => this.deps.isVisible(),
    };
    cycle.scheduler = createRetryScheduler(schedulerDeps);
    const onPageEnd = () => {
      if (cycle.disposed || editorStore.getState().documentId !== documentId) return;
      const now = this.deps.now();
      if (now - cycle.lastFlushAt < FLUSH_SPACING_MS) return;
      cycle.lastFlushAt = now;
      this.flush(documentId, this.editor.isDestroyed ? this.controller.session.lastSeenHtml : this.editor.getHTML(), true);
    };
    cycle.removeListeners.push(this.deps.addWindowListener("pagehide", onPageEnd));
    cycle.removeListeners.push(this.deps.addWindowListener("beforeunload", onPageEnd));
    cycle.startTimer = this.deps.setTimer(() => {
      cycle.startTimer = null;
      void this.attempt(cycle);
    }, AUTOSAVE_DELAY_MS);
    this.cycle = cycle;
  }

  private endCycle(how: { flushIfDirty: boolean }): void {
    const cycle = this.cycle;
    if (!cycle) return;
    this.cycle = null;
    cycle.disposed = true;
    if (cycle.startTimer !== null) this.deps.clearTimer(cycle.startTimer);
    cycle.scheduler.dispose();
    for (const off of cycle.removeListeners.splice(0)) off();
    for (const forget of cycle.deferredForgets.splice(0)) forget();
    if (how.flushIfDirty && this.wasDirty(cycle)) {
      const html = this.editor.isDestroyed ? this.controller.session.lastSeenHtml : this.editor.getHTML();
      if (html) {
        void documentCache.patchContent(this.deps.queryClient, cycle.documentId, html);
        this.flush(cycle.documentId, html, false);
      }
    }
  }

  private wasDirty(cycle: Cycle): boolean {
    const s = editorStore.getState();
    // After a switch the store belongs to the next document; the cycle only ends
    // while dirty, so what ends it un-cleanly still has the writer's text.
    return s.documentId !== cycle.documentId || s.isDirty;
  }

  /** Re-arming: a new cycle for text typed meanwhile. */
  private rearm(cycle: Cycle, userAtStart: string | null): void {
    if (!this.stillCurrent(cycle, userAtStart)) return;
    editorStore.getState().setDirty(false);
    queueMicrotask(() => {
      if (this.stillCurrent(cycle, userAtStart)) editorStore.getState().setDirty(true);
    });
  }

  private async attempt(cycle: Cycle): Promise<void> {
    if (cycle.disposed || this.editor.isDestroyed) return;
    const userAtStart = this.deps.userId();
    if (!this.stillCurrent(cycle, userAtStart)) return;
    const documentId = cycle.documentId;
    const session = this.controller.session;
    // One serialisation serves the save and the store's content: on a long document it
    // is the costliest step of a save (about 50 ms for 50,000 words in WebKitGTK), and
    // the keys typed meanwhile wait for it.
    const html = this.editor.getHTML();
    session.flushContent(html);
    const sentDoc = this.editor.state.doc;
    const title = session.pendingTitle;
    if (!cycle.expectedTaken) {
      cycle.expectedTaken = true;
      const cached = this.deps.queryClient.getQueryData<DocumentRecord>(documentDetailKey(documentId));
      cycle.expectedRevision = documentCache.getKnownRevision(this.editor, documentId, cached?.revision ?? null);
    }
    const expected = cycle.expectedRevision;
    cycle.retryPending = false;
    const store = editorStore.getState();
    store.setSaving(true);
    store.setSaveError(null);
    const forgetOwn = documentCache.recordOwnWrite(this.editor, documentId, html);
    const body: Record<string, unknown> = { content: html, source: "autosave" };
    if (title !== null) body.title = title;
    if (expected !== null) body.expectedRevision = expected;

    let stored: DocumentRecord | null = null;
    let error: unknown = null;
    let kept: DocumentRecord | null = null;
    try {
      stored = await this.deps.patch(documentId, body);
    } catch (e) {
      error = e;
      // (Offline, the read could not reach the server either: the retry waits for the network.)
      if (
        this.deps.isApiError(e) &&
        e.status === 0 &&
        expected !== null &&
        !this.deps.isOffline() &&
        this.stillCurrent(cycle, userAtStart)
      ) {
        // The answer may be lost while the save landed: ask the server before sending again.
        try {
          const copy = await this.deps.get(documentId);
          if (copy.revision > expected && copy.content === html && (title === null || copy.title === title)) {
            stored = copy;
            error = null;
          } else if (copy.revision === expected) {
            try {
              stored = await this.deps.patch(documentId, body);
              error = null;
            } catch (again) {
              error = again;
            }
          } else {
            kept = copy;
          }
        } catch {
          // Keep the first error.
        }
      }
    }

    if (!stored && this.deps.isApiError(error) && (error.status === 0 || error.status >= 500)) this.rememberUnknownOutcome(cycle, html);
    try {
      if (stored) await this.onSaved(cycle, userAtStart, stored, html, sentDoc, title);
      else await this.onFailed(cycle, userAtStart, error, kept, title);
    } finally {
      if (cycle.retryPending && !cycle.disposed) cycle.deferredForgets.push(forgetOwn);
      else {
        forgetOwn();
        for (const forget of cycle.deferredForgets.splice(0)) forget();
      }
      if (this.stillCurrent(cycle, userAtStart)) editorStore.getState().setSaving(false);
    }
  }

  private rememberUnknownOutcome(cycle: Cycle, html: string): void {
    const list = cycle.unknownOutcomes;
    const at = list.indexOf(html);
    if (at >= 0) list.splice(at, 1);
    list.push(html);
    if (list.length > UNKNOWN_OUTCOMES_LIMIT) list.shift();
  }

  private invalidateLists(): void {
    void this.deps.queryClient.invalidateQueries({ queryKey: documentListsKey });
    void this.deps.queryClient.invalidateQueries({ queryKey: documentRecentKey });
  }

  private dropPendingTitle(title: string | null): void {
    if (title !== null && this.controller.session.pendingTitle === title) this.controller.session.pendingTitle = null;
  }

  private async onSaved(cycle: Cycle, userAtStart: string | null, stored: DocumentRecord, html: string, sentDoc: PMNode, title: string | null) {
    if (this.deps.userId() !== userAtStart) return;
    const merged = await documentCache.merge(this.deps.queryClient, stored);
    this.invalidateLists();
    this.dropPendingTitle(title);
    if (!this.stillCurrent(cycle, userAtStart)) return;
    if (!merged) {
      const cached = this.deps.queryClient.getQueryData<DocumentRecord>(documentDetailKey(cycle.documentId));
      const applied = cached ? await this.resolveConflict(cycle, userAtStart, cached, title) : false;
      if (!applied) this.rearm(cycle, userAtStart);
      return;
    }
    const store = editorStore.getState();
    this.controller.session.markPersisted(stored.content, stored.content === html ? sentDoc : null);
    store.setPersistedDocumentHtml(stored.content);
    store.setLastSavedAt(stored.updatedAt);
    const stillShowsSaved = stored.content === html && this.controller.showsDocument(sentDoc);
    if (!stillShowsSaved) {
      // The writer typed during the save: this cycle ends and the next one starts.
      store.setDirty(false);
      queueMicrotask(() => {
        if (this.stillCurrent(cycle, userAtStart) && !this.controller.showsDocument(sentDoc)) editorStore.getState().setDirty(true);
      });
    } else {
      store.setContent(stored.content);
      store.setDirty(false);
    }
  }

  private async onFailed(cycle: Cycle, userAtStart: string | null, firstError: unknown, kept: DocumentRecord | null, title: string | null) {
    let error = firstError;
    let conflictUnresolved = false;
    const isConflict = this.deps.isApiError(error) && isRevisionConflict(error);
    if (kept || isConflict) {
      try {
        const copy = kept ?? (await this.deps.get(cycle.documentId));
        if (this.deps.userId() !== userAtStart) return;
        const merged = await documentCache.merge(this.deps.queryClient, copy);
        this.invalidateLists();
        const against = merged ? copy : (this.deps.queryClient.getQueryData<DocumentRecord>(documentDetailKey(cycle.documentId)) ?? copy);
        if (await this.resolveConflict(cycle, userAtStart, against, title)) return;
        if (isConflict) conflictUnresolved = true;
      } catch (e) {
        error = e;
      }
    }
    if (!this.stillCurrent(cycle, userAtStart)) return;
    const message = (this.deps.isApiError(error) && error.message) || (error instanceof Error && error.message) || this.deps.text("editor.save_failed");
    editorStore.getState().setSaveError(message);
    if (!cycle.firstToastShown) {
      cycle.firstToastShown = true;
      this.deps.toast({ type: "error", title: this.deps.text("editor.autosave_failed"), message });
    }
    if (cycle.expectedRevision !== null && this.deps.isApiError(error) && isRetryable(error) && !conflictUnresolved) {
      const answer = cycle.scheduler.schedule({
        retryAfter: error.retryAfter,
        offline: this.deps.isOffline(),
        canContinue: () => this.stillCurrent(cycle, userAtStart),
      });
      if (answer === "retry" || answer === "wait") {
        cycle.retryPending = true;
        return;
      }
      if (answer === "spent") {
        // Waiting for the next edit, the network or the page coming back.
        cycle.retryPending = true;
        if (!cycle.spentToastShown) {
          cycle.spentToastShown = true;
          this.deps.toast({ type: "error", title: this.deps.text("editor.autosave_failed"), message });
        }
        return;
      }
    }
    // Not retried: the writer's next edit starts a new cycle. The pending title is
    // kept so that it goes out with that save instead of being lost.
    cycle.failedForGood = true;
  }

  /** Answers whether the server copy was taken (or there was nothing left to do). */
  private async resolveConflict(cycle: Cycle, userAtStart: string | null, server: DocumentRecord, title: string | null): Promise<boolean> {
    if (!this.stillCurrent(cycle, userAtStart)) return true;
    const store = editorStore.getState();
    const documentId = cycle.documentId;
    const sameContent =
      documentCache.isOwnWrite(this.editor, documentId, server.content) ||
      cycle.unknownOutcomes.includes(server.content) ||
      server.content === store.persistedDocumentHtml;
    const cachedRevision = this.deps.queryClient.getQueryData<DocumentRecord>(documentDetailKey(documentId))?.revision ?? null;
    const expected = cycle.expectedRevision;
    const newer = expected !== null && server.revision > expected && cachedRevision !== null && cachedRevision > expected;
    if (sameContent && newer) {
      // The server holds the writer's own text under a newer revision: adopt it and save again.
      store.setPersistedDocumentHtml(server.content);
      store.setSaveError(null);
      this.rearm(cycle, userAtStart);
      return true;
    }
    if (sameContent) return false;

    // Read-only from here until the server copy is in: text typed while the
    // conflict copy is on its way would be in neither copy.
    this.editor.setEditable(false, false);
    const editorHtml = this.editor.getHTML();
    const unsaved = editorHtml !== store.persistedDocumentHtml;
    const localText = unsaved ? documentPlainText(this.editor.state.doc, "\n") : "";
    const keep = unsaved && localText.trim() !== "";
    if (keep) {
      try {
        await this.deps.saveConflictCopy(documentId, editorHtml);
      } catch (e) {
        console.warn("conflict copy not saved", e);
        this.deps.toast({
          type: "error",
          title: this.deps.text("editor.conflict.copy_not_saved_title"),
          message: this.deps.text("editor.conflict.copy_not_saved_message"),
        });
      }
      if (!this.stillCurrent(cycle, userAtStart)) {
        if (!this.editor.isDestroyed) this.editor.setEditable(true, false);
        return true;
      }
    }
    this.controller.applyServerCopy(server.content, server.updatedAt);
    this.dropPendingTitle(title);
    editorStore.getState().setSaveError(null);
    const message = keep ? "editor.conflict.replaced_kept" : unsaved ? "editor.conflict.replaced_lost" : "editor.conflict.reloaded";
    this.deps.toast({
      type: "warning",
      title: this.deps.text("editor.conflict.title"),
      message: this.deps.text(message),
      ...(keep
        ? {
            priority: "high" as const,
            durationMs: 30000,
            action: { label: this.deps.text("editor.conflict.copy_action"), onClick: () => void this.copyReplacedText(localText) },
          }
        : {}),
    });
    return true;
  }

  private async copyReplacedText(text: string): Promise<void> {
    const outcome = await this.deps.writeClipboard(text);
    if (outcome === "ok") {
      this.deps.toast({ type: "success", title: this.deps.text("editor.conflict.copied_title"), message: this.deps.text("editor.conflict.copied_message") });
    } else {
      this.deps.toast({
        type: "error",
        title: this.deps.text("editor.conflict.copy_failed_title"),
        message: this.deps.text(outcome === "unavailable" ? "editor.conflict.clipboard_unavailable" : "editor.conflict.clipboard_refused"),
      });
    }
  }

  private flush(documentId: string, html: string | null, recordOwn: boolean): void {
    if (!html || !this.deps.hasAccessToken()) return;
    const body: Record<string, unknown> = { content: html, source: "flush" };
    const title = this.controller.session.pendingTitle;
    if (title !== null) body.title = title;
    const forget = recordOwn && !this.editor.isDestroyed ? documentCache.recordOwnWrite(this.editor, documentId, html) : null;
    const keepalive = new TextEncoder().encode(JSON.stringify(body)).length < KEEPALIVE_LIMIT_BYTES;
    void this.deps
      .flush(documentId, body, keepalive)
      .then(async (doc) => {
        if (doc) {
          this.controller.session.lastPersistedHtmlSeen = doc.content;
          await documentCache.merge(this.deps.queryClient, doc);
        } else {
          void this.deps.queryClient.invalidateQueries({ queryKey: documentDetailKey(documentId), exact: true });
        }
      })
      .finally(() => forget?.());
  }

  dispose(): void {
    if (this.disposed) return;
    this.endCycle({ flushIfDirty: true });
    this.disposed = true;
    for (const off of this.unsubscribe.splice(0)) off();
  }
}

export { RESUME_DELAY_MS };
