// The save cycle of the open document: 2 s after it turns dirty its HTML goes to the
// server with the revision it was made against. Conflicts load the server's copy and
// keep the writer's unsaved text as a conflict-copy version; failed saves back off
// and retry; a document left dirty is flushed, with its revision, as the page or the
// editor goes away. Until the server confirms it, the text is also kept in the
// journal on this device, and a journal left by an earlier page is saved back when
// the document opens.
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { QueryClient } from "@tanstack/react-query";
import { editorStore } from "../editorStore.ts";
import { documentCache } from "../../core/documents/documentCache.ts";
import { documentDetailKey, documentListsKey, documentRecentKey, type DocumentRecord } from "../../core/documents/documentTypes.ts";
import type { DocumentEditorController } from "../core/documentEditorController.ts";
import { documentPlainText } from "../core/plainText.ts";
import { documentHtml } from "../core/documentHtml.ts";
import { remoteChangeOnto } from "../core/mergeChanges.ts";
import { parseDocumentHtml } from "../schema/index.ts";
import { createRetryScheduler, RESUME_DELAY_MS, type RetryScheduler, type RetrySchedulerDeps } from "./retryScheduler.ts";
import { JournalKeeper } from "./journalKeeper.ts";
import { PAGE_ID, type JournalEntry, type UnsavedJournal } from "./unsavedJournal.ts";
import { claimDocument, recoverDocument, type RecoveryDeps } from "./journalRecovery.ts";
import { registerUnsavedTextFlusher } from "./unsavedTextFlush.ts";

export const AUTOSAVE_DELAY_MS = 2000;
const FLUSH_SPACING_MS = 1000;
/** A conflict's swap waits this long for a pause in typing, or for the word to end, at most the limit. */
const WORD_PAUSE_MS = 500;
const WORD_WAIT_LIMIT_MS = 3000;
/** Browsers refuse (or cancel) keep-alive bodies above about 64 KB: larger texts rely on the journal. */
export const KEEPALIVE_LIMIT_BYTES = 60000;
/** How many sent texts of unknown fate a cycle remembers (a bound for very long outages). */
const UNKNOWN_OUTCOMES_LIMIT = 16;

export interface SaveError {
  message: string;
  status: number;
  body?: unknown;
  retryAfter?: string;
}

export interface AutosaveToast {
  type: "error" | "warning" | "success" | "info";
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
  /** Keeps text whose document was deleted elsewhere as a new document. */
  createCopy?: RecoveryDeps["createCopy"];
  /** The last save as the page or the editor goes away (keep-alive when asked); never rejects. */
  flush(documentId: string, body: Record<string, unknown>, keepalive: boolean): Promise<FlushOutcome>;
  journal: UnsavedJournal;
  /** The page the editor lives in (each tab keeps its own draft); this page by default. */
  pageId?: string;
  /** Runs `cleanup` when the user signs out, before the session is forgotten; answers the unsubscribe. */
  onSignOut(cleanup: () => void): () => void;
  /** Lets the next call through the reachability gate at once. */
  openGate(): void;
  userId(): string | null;
  hasAccessToken(): boolean;
  isApiError(error: unknown): error is SaveError;
  toast(toast: AutosaveToast): void;
  text(key: string, params?: Record<string, string>): string;
  writeClipboard(text: string): Promise<"ok" | "unavailable" | "refused">;
  isOffline(): boolean;
  gateWait(): number;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  addWindowListener(type: string, listener: (event: Event) => void): () => void;
  isVisible(): boolean;
  now(): number;
}

export type FlushOutcome = { kind: "stored"; doc: DocumentRecord } | { kind: "refused" } | { kind: "failed" };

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

/** The server could not be reached, or its answer never arrived whole: the save's fate is unknown. */
export function isOutage(error: SaveError): boolean {
  return error.status === 0;
}

/**
 * What the writer reads about a failed save: something they can act on, never a
 * transport error's own words ("Failed to fetch"), the gate's, or a raw error body.
 */
export function saveFailureMessage(error: unknown, deps: Pick<AutosaveDeps, "isApiError" | "text">, keptOnDevice: boolean): string {
  if (deps.isApiError(error)) {
    if (isOutage(error)) return deps.text(keptOnDevice ? "editor.autosave.offline" : "editor.autosave.offline_not_kept");
    if (isRetryable(error)) return deps.text(keptOnDevice ? "editor.autosave.server_error" : "editor.autosave.server_error_not_kept");
    const inner = (error.body as { error?: unknown } | undefined)?.error;
    const message = typeof inner === "object" && inner !== null ? (inner as { message?: unknown }).message : null;
    // A server's own sentence (a document too large, a read-only account) says what to do.
    if (typeof message === "string" && message.trim() !== "" && !/^\s*[[{<]/.test(message)) return message;
  }
  return deps.text("editor.save_failed");
}

export class AutosaveController {
  private cycle: Cycle | null = null;
  private disposed = false;
  private readonly unsubscribe: Array<() => void> = [];
  private readonly editor: Editor;
  readonly journal: JournalKeeper;
  private releaseClaim: (() => void) | null = null;
  /** Time of the last page-end flush (closing twice within a second flushes once). */
  private lastPageEndAt = -Infinity;

  constructor(
    private readonly controller: DocumentEditorController,
    private readonly deps: AutosaveDeps,
  ) {
    this.editor = controller.editor;
    this.journal = new JournalKeeper(controller, {
      journal: deps.journal,
      userId: () => deps.userId(),
      baseRevision: (documentId) => this.knownRevision(documentId),
      setTimer: (fn, ms) => deps.setTimer(fn, ms),
      clearTimer: (h) => deps.clearTimer(h),
      now: () => deps.now(),
      pageId: deps.pageId ?? PAGE_ID,
    });
    this.unsubscribe.push(
      editorStore.subscribe((state, previous) => {
        if (state.documentId !== previous.documentId || state.editorInstance !== previous.editorInstance) {
          if (this.cycle && !this.ownsStore()) this.endCycle({ flushIfDirty: true });
        }
        if (state.persistedDocumentHtml !== previous.persistedDocumentHtml && this.ownsStore() && state.documentId) {
          this.journal.confirmed(state.documentId, state.persistedDocumentHtml);
        }
        if (state.isDirty && !previous.isDirty) this.startCycle();
        else if (!state.isDirty && previous.isDirty && this.cycle) this.endCycle({ flushIfDirty: false });
      }),
    );
    const onUpdate = () => {
      if (this.controller.session.loading) return;
      this.journal.noteEdit();
      // A save that failed for good is tried again with the writer's next edit.
      if (this.cycle?.failedForGood) {
        this.endCycle({ flushIfDirty: false });
        this.startCycle();
      }
    };
    this.editor.on("update", onUpdate);
    this.unsubscribe.push(() => this.editor.off("update", onUpdate));
    this.unsubscribe.push(controller.onOpened((documentId, html) => this.opened(documentId, html)));
    this.unsubscribe.push(this.deps.onSignOut(() => this.keepThroughSignOut()));
    this.unsubscribe.push(registerUnsavedTextFlusher(() => this.flushUnsaved()));
    // The page may end at any moment once hidden: the text goes to the journal first.
    const onHidden = () => {
      if (!this.deps.isVisible()) void this.journal.writeNow();
    };
    this.unsubscribe.push(this.deps.addWindowListener("visibilitychange", onHidden));
    this.unsubscribe.push(this.deps.addWindowListener("pagehide", () => this.onPageEnd()));
    this.unsubscribe.push(
      this.deps.addWindowListener("beforeunload", (event) => {
        this.onPageEnd();
        // Only when the device cannot keep the text does leaving ask first.
        if (this.journal.mustAskBeforeLeaving()) {
          event.preventDefault();
          (event as BeforeUnloadEvent).returnValue = "";
        }
      }),
    );
    if (controller.session.documentId) this.opened(controller.session.documentId, controller.session.lastAppliedHtml ?? "");
  }

  private knownRevision(documentId: string): number | null {
    const cached = this.deps.queryClient.getQueryData<DocumentRecord>(documentDetailKey(documentId));
    return documentCache.getKnownRevision(this.editor, documentId, cached?.revision ?? null);
  }

  private recoveryDeps(): RecoveryDeps {
    return {
      journal: this.deps.journal,
      get: (id) => this.deps.get(id),
      patch: (id, body) => this.deps.patch(id, body),
      saveConflictCopy: (id, html) => this.deps.saveConflictCopy(id, html),
      ...(this.deps.createCopy ? { createCopy: this.deps.createCopy } : {}),
      toast: (toast) => this.deps.toast(toast),
      text: (key, params) => this.deps.text(key, params),
      onStored: (doc) => void documentCache.merge(this.deps.queryClient, doc),
    };
  }

  /**
   * A document was opened: text an earlier page kept on this device for it is saved
   * back. A draft written against the revision just loaded goes into the editor as an
   * edit (the cycle saves it); anything else becomes a conflict copy.
   */
  private opened(documentId: string, html: string): void {
    this.journal.opened(documentId, html);
    this.releaseClaim?.();
    this.releaseClaim = null;
    const userId = this.deps.userId();
    if (!userId) return;
    this.releaseClaim = claimDocument(userId, documentId);
    const loaded = this.editor.state.doc;
    const server = this.deps.queryClient.getQueryData<DocumentRecord>(documentDetailKey(documentId));
    void recoverDocument(userId, documentId, this.recoveryDeps(), {
      ...(server && server.content === html ? { server } : {}),
      restoreDraft: (entry: JournalEntry) =>
        this.controller.session.documentId === documentId &&
        this.deps.userId() === userId &&
        this.controller.restoreUnsavedText(loaded, entry.html, entry.title),
    });
  }

  /** The session is ending: the text goes to the journal under this account, and the writer is told. */
  private keepThroughSignOut(): void {
    if (!this.journal.hasUnsaved()) return;
    void this.journal.writeNow().then((kept) => {
      if (kept) {
        this.deps.toast({
          type: "info",
          title: this.deps.text("editor.journal.kept_title"),
          message: this.deps.text("editor.journal.kept_after_sign_out"),
          durationMs: 12000,
        });
      }
    });
  }

  /**
   * The app is quitting: resolves true once the unsaved text is on the server or in
   * the journal (whichever comes first), false when neither took it.
   */
  flushUnsaved(): Promise<boolean> {
    if (!this.journal.hasUnsaved()) return Promise.resolve(true);
    const documentId = this.journal.documentId!;
    const html = this.currentHtml();
    const onServer = html ? this.flush(documentId, html, { keepalive: false, recordOwn: true }).then((o) => o.kind === "stored") : Promise.resolve(false);
    return firstTrue([this.journal.writeNow(), onServer]);
  }

  private currentHtml(): string | null {
    return this.editor.isDestroyed ? this.controller.session.lastSeenHtml : documentHtml(this.editor.state.doc);
  }

  /**
   * The page is going away: the journal keeps the text, and a keep-alive save carrying
   * its revision goes out when the body is small enough to survive the page's end.
   */
  private onPageEnd(): void {
    void this.journal.writeNow();
    const documentId = this.controller.session.documentId;
    if (!documentId || editorStore.getState().documentId !== documentId || !this.journal.hasUnsaved()) return;
    const now = this.deps.now();
    if (now - this.lastPageEndAt < FLUSH_SPACING_MS) return;
    this.lastPageEndAt = now;
    const html = this.currentHtml();
    if (html) void this.flush(documentId, html, { keepalive: true, recordOwn: true });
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
      now: () => this.deps.now(),
      openGate: () => this.deps.openGate(),
    };
    cycle.scheduler = createRetryScheduler(schedulerDeps);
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
      const html = this.currentHtml();
      if (html) {
        void this.journal.writeNow();
        void documentCache.patchContent(this.deps.queryClient, cycle.documentId, html);
        const userId = this.journal.owner;
        void this.flush(cycle.documentId, html, { keepalive: false, recordOwn: false, expectedRevision: cycle.expectedRevision }).then((outcome) => {
          // The server holds a newer text: this one stays in the journal, and goes into History
          // as a conflict copy once no editor here has the document open.
          if (outcome.kind === "refused" && userId && this.disposed) void recoverDocument(userId, cycle.documentId, this.recoveryDeps());
        });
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
    // is the costliest step of a save, and the keys typed meanwhile wait for it.
    const html = documentHtml(this.editor.state.doc);
    session.flushContent(html);
    const sentDoc = this.editor.state.doc;
    const title = session.pendingTitle;
    if (!cycle.expectedTaken) {
      cycle.expectedTaken = true;
      cycle.expectedRevision = this.knownRevision(documentId);
    }
    const expected = cycle.expectedRevision;
    cycle.retryPending = false;
    const store = editorStore.getState();
    store.setSaving(true);
    store.setSaveError(null);
    const forgetOwn = documentCache.recordOwnWrite(this.editor, documentId, html);
    this.journal.noteSent(html);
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
    const outage = this.deps.isApiError(error) && isOutage(error);
    const message = saveFailureMessage(error, this.deps, this.deps.journal.writable);
    editorStore.getState().setSaveError(message);
    // An unreachable server is a state the writer can wait out, not an alarm.
    const failureToast = (): AutosaveToast =>
      outage ? { type: "info", title: message } : { type: "error", title: this.deps.text("editor.autosave_failed"), message };
    if (!cycle.firstToastShown) {
      cycle.firstToastShown = true;
      this.deps.toast(failureToast());
    }
    if (cycle.expectedRevision !== null && this.deps.isApiError(error) && isRetryable(error) && !conflictUnresolved) {
      const answer = cycle.scheduler.schedule({
        retryAfter: error.retryAfter,
        offline: this.deps.isOffline(),
        outage,
        canContinue: () => this.stillCurrent(cycle, userAtStart),
      });
      if (answer === "retry" || answer === "wait") {
        cycle.retryPending = true;
        return;
      }
      if (answer === "spent") {
        // Waiting for the next edit, the network or the page coming back.
        cycle.retryPending = true;
        if (!cycle.spentToastShown && !outage) {
          cycle.spentToastShown = true;
          this.deps.toast(failureToast());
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

    // The writer's unsaved change and the one from elsewhere touch different parts of
    // the text: both stay, nothing is replaced, and the next cycle saves the two together.
    const merge = store.persistedDocumentHtml
      ? remoteChangeOnto(
          parseDocumentHtml(store.persistedDocumentHtml, this.editor.schema),
          this.editor.state.doc,
          parseDocumentHtml(server.content, this.editor.schema),
        )
      : null;
    if (merge && this.controller.mergeServerChange(merge, server.content, server.updatedAt)) {
      editorStore.getState().setSaveError(null);
      this.deps.toast({ type: "info", title: this.deps.text("editor.conflict.title"), message: this.deps.text("editor.conflict.merged") });
      this.rearm(cycle, userAtStart);
      return true;
    }

    // The swap waits for the writer to finish the word they are typing, so no word is
    // cut in two between the conflict copy and the document.
    await this.wordFinished();
    if (!this.stillCurrent(cycle, userAtStart)) return true;
    // The swap happens at once and the editor stays editable, focused and with its caret:
    // what the writer had typed until now becomes the conflict copy (kept on this device
    // until the server has it), what they type from here on goes into the server's copy.
    const editorHtml = documentHtml(this.editor.state.doc);
    const unsaved = editorHtml !== store.persistedDocumentHtml;
    const localText = unsaved ? documentPlainText(this.editor.state.doc, "\n") : "";
    const keep = unsaved && localText.trim() !== "";
    const onDevice = keep ? this.journal.keepConflictCopy(editorHtml) : null;
    this.controller.applyServerCopy(server.content, server.updatedAt);
    this.dropPendingTitle(title);
    editorStore.getState().setSaveError(null);
    if (keep) void this.storeConflictCopy(documentId, editorHtml, localText, onDevice);
    else {
      this.deps.toast({
        type: "warning",
        title: this.deps.text("editor.conflict.title"),
        message: this.deps.text(unsaved ? "editor.conflict.replaced_lost" : "editor.conflict.reloaded"),
      });
    }
    return true;
  }

  /**
   * Resolves when the caret is not inside a word being typed: right after a space or a
   * punctuation mark, at a block's start, after a pause in typing, or after 3 s at most.
   */
  private wordFinished(): Promise<void> {
    const atBoundary = () => {
      const { empty, $from } = this.editor.state.selection;
      if (!empty || $from.parentOffset === 0) return true;
      return /[\s\p{P}]/u.test($from.parent.textBetween($from.parentOffset - 1, $from.parentOffset, "\n", "\n"));
    };
    return new Promise((resolve) => {
      let pause: unknown = null;
      let finished = false;
      const finish = () => {
        if (finished) return;
        finished = true;
        this.editor.off("update", check);
        this.deps.clearTimer(limit);
        if (pause !== null) this.deps.clearTimer(pause);
        resolve();
      };
      const check = () => {
        if (this.editor.isDestroyed || atBoundary()) return finish();
        if (pause !== null) this.deps.clearTimer(pause);
        pause = this.deps.setTimer(finish, WORD_PAUSE_MS);
      };
      const limit = this.deps.setTimer(finish, WORD_WAIT_LIMIT_MS);
      this.editor.on("update", check);
      check();
    });
  }

  /** Stores the replaced text in History, then tells the writer where it is. */
  private async storeConflictCopy(
    documentId: string,
    html: string,
    localText: string,
    onDevice: ReturnType<JournalKeeper["keepConflictCopy"]>,
  ): Promise<void> {
    let stored = false;
    try {
      await this.deps.saveConflictCopy(documentId, html);
      stored = true;
      if (onDevice) this.journal.conflictCopyStored(onDevice.slot);
    } catch (e) {
      console.warn("conflict copy not saved", e);
    }
    const keptHere = !stored && onDevice ? await onDevice.written : false;
    this.deps.toast({
      type: "warning",
      title: this.deps.text("editor.conflict.title"),
      message: this.deps.text(stored ? "editor.conflict.replaced_kept" : keptHere ? "editor.conflict.replaced_kept_on_device" : "editor.conflict.replaced_lost"),
      priority: "high",
      durationMs: 30000,
      action: { label: this.deps.text("editor.conflict.copy_action"), onClick: () => void this.copyReplacedText(localText) },
    });
    if (!stored && !keptHere) {
      this.deps.toast({
        type: "error",
        title: this.deps.text("editor.conflict.copy_not_saved_title"),
        message: this.deps.text("editor.conflict.copy_not_saved_message"),
      });
    }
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

  /**
   * A save as the page or the editor goes away. It carries the revision the text was
   * written against, so a stale page never overwrites what another one stored: a refused
   * flush leaves the text in the journal. A body too large for a keep-alive request is
   * not sent at the page's end (the browser would cancel it): the journal has it.
   */
  private flush(
    documentId: string,
    html: string,
    how: { keepalive: boolean; recordOwn: boolean; expectedRevision?: number | null },
  ): Promise<FlushOutcome> {
    const expected = how.expectedRevision ?? this.knownRevision(documentId);
    if (!html || expected === null || !this.deps.hasAccessToken()) return Promise.resolve({ kind: "failed" });
    const body: Record<string, unknown> = { content: html, source: "flush", expectedRevision: expected };
    const title = this.controller.session.pendingTitle;
    if (title !== null) body.title = title;
    // UTF-8 never takes fewer bytes than UTF-16 code units: long texts need no encoding to tell.
    const fits = html.length < KEEPALIVE_LIMIT_BYTES && new TextEncoder().encode(JSON.stringify(body)).length < KEEPALIVE_LIMIT_BYTES;
    if (how.keepalive && !fits) return Promise.resolve({ kind: "failed" });
    const forget = how.recordOwn && !this.editor.isDestroyed ? documentCache.recordOwnWrite(this.editor, documentId, html) : null;
    return this.deps
      .flush(documentId, body, how.keepalive)
      .then(async (outcome) => {
        if (outcome.kind === "stored") {
          this.controller.session.lastPersistedHtmlSeen = outcome.doc.content;
          await documentCache.merge(this.deps.queryClient, outcome.doc);
          if (outcome.doc.content === html) this.adoptFlushed(documentId, outcome.doc);
        } else if (outcome.kind === "failed") {
          void this.deps.queryClient.invalidateQueries({ queryKey: documentDetailKey(documentId), exact: true });
        }
        return outcome;
      })
      .finally(() => forget?.());
  }

  /** A flush stored the text while this editor still shows the document (the page stayed): it is clean. */
  private adoptFlushed(documentId: string, doc: DocumentRecord): void {
    this.journal.confirmed(documentId, doc.content);
    if (this.disposed || this.editor.isDestroyed || !this.ownsStore() || this.controller.session.documentId !== documentId) return;
    const store = editorStore.getState();
    store.setPersistedDocumentHtml(doc.content);
    store.setLastSavedAt(doc.updatedAt);
    if (documentHtml(this.editor.state.doc) === doc.content) store.setDirty(false);
  }

  dispose(): void {
    if (this.disposed) return;
    this.endCycle({ flushIfDirty: true });
    void this.journal.writeNow();
    this.journal.dispose();
    this.disposed = true;
    this.releaseClaim?.();
    this.releaseClaim = null;
    for (const off of this.unsubscribe.splice(0)) off();
  }
}

/** Resolves true as soon as one of the promises resolves true; false when none does. */
function firstTrue(promises: Array<Promise<boolean>>): Promise<boolean> {
  return new Promise((resolve) => {
    let left = promises.length;
    for (const p of promises) {
      void p.then(
        (ok) => {
          left--;
          if (ok) resolve(true);
          else if (left === 0) resolve(false);
        },
        () => {
          left--;
          if (left === 0) resolve(false);
        },
      );
    }
  });
}

export { RESUME_DELAY_MS };
