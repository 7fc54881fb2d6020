// Ties one editor to the open document: loads stored HTML into it, follows the
// writer's edits (content, dirty flag, counts, title) and applies server copies and
// remote documents without ever overwriting unsaved or focused text.
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { Step } from "@tiptap/pm/transform";
import type { QueryClient } from "@tanstack/react-query";
import { editorStore } from "../editorStore.ts";
import { editorEventBus, type RemoteDocument } from "../editorEventBus.ts";
import { documentCache } from "../../core/documents/documentCache.ts";
import { documentDetailKey, type DocumentRecord } from "../../core/documents/documentTypes.ts";
import { applyContentWithoutHistory, applyContentKeepingCaret } from "./loadContent.ts";
import { AUTHORSHIP_SUPPRESS } from "./transactionMeta.ts";
import { PARSE_OPTIONS } from "../schema/index.ts";
import { createCountDebouncer, publishCounts } from "./counts.ts";
import { documentSessionOf, type DocumentSession } from "./documentSession.ts";
import { titleFromDocument } from "./titleRule.ts";
import { documentHtml, warmDocumentHtml } from "./documentHtml.ts";

export interface ControllerOptions {
  queryClient: QueryClient;
  /** Whether the caret may be put into the document after a load (no dialog or wizard in the way). */
  mayPlaceCaret?: (documentId: string) => boolean;
}

/** How long the store's `content` may trail the editor while the writer types. */
export const CONTENT_DEBOUNCE_MS = 250;

export class DocumentEditorController {
  readonly session: DocumentSession;
  private readonly counts = createCountDebouncer();
  /**
   * The stored HTML and, when known, the editor's tree of it: comparing trees that share
   * their unchanged blocks is far cheaper than comparing HTML on every key.
   */
  private persisted: { html: string; doc: PMNode | null } | null = null;
  private stopWarming: () => void = () => {};
  private contentTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly unsubscribers: Array<() => void> = [];
  private readonly openedListeners = new Set<(documentId: string, html: string) => void>();
  private disposed = false;

  constructor(
    readonly editor: Editor,
    private readonly options: ControllerOptions,
  ) {
    this.session = documentSessionOf(editor);
    const onUpdate = () => this.handleUpdate();
    editor.on("update", onUpdate);
    this.unsubscribers.push(() => editor.off("update", onUpdate));
    const onDestroy = () => this.flushContent();
    editor.on("destroy", onDestroy);
    this.unsubscribers.push(() => editor.off("destroy", onDestroy));
    this.session.markPersisted = (html, doc) => {
      this.persisted = { html, doc };
    };
    this.session.flushContent = (current) => this.flushContent(current);
    this.unsubscribers.push(editorEventBus.onApplyRemoteDocument((remote) => this.applyRemote(remote)));
    this.unsubscribers.push(
      options.queryClient.getQueryCache().subscribe((event) => {
        const id = this.session.documentId;
        if (id && event.query.queryHash === JSON.stringify(documentDetailKey(id))) this.trackKnownRevision();
      }),
    );
    this.unsubscribers.push(
      editorStore.subscribe((state, previous) => {
        if (state.persistedDocumentHtml !== previous.persistedDocumentHtml) this.trackKnownRevision();
      }),
    );
  }

  private isCurrent(documentId: string): boolean {
    return !this.disposed && !this.editor.isDestroyed && this.session.documentId === documentId;
  }

  /** Loads `html` for `documentId`; called whenever the document, its stored HTML or the dirty flag change. */
  load(documentId: string, html: string): void {
    if (this.disposed || this.editor.isDestroyed) return;
    const store = editorStore.getState();
    if (this.session.documentId !== documentId) {
      this.session.documentId = documentId;
      this.session.pendingTitle = null;
      this.session.lastPersistedHtmlSeen = html;
      this.applyLoad(html, { resetSaving: true, placeCaret: true });
      this.trackKnownRevision();
      for (const listener of [...this.openedListeners]) listener(documentId, html);
      return;
    }
    if (html === this.session.lastAppliedHtml || store.isDirty) return;
    if (html === store.persistedDocumentHtml || html === documentHtml(this.editor.state.doc)) {
      this.session.lastAppliedHtml = html;
      return;
    }
    // A server copy never replaces text under the writer's caret.
    if (this.editor.isFocused) return;
    this.applyLoad(html, { resetSaving: false, placeCaret: false });
  }

  private applyLoad(html: string, how: { resetSaving: boolean; placeCaret: boolean }): void {
    const documentId = this.session.documentId!;
    const store = editorStore.getState();
    this.session.lastAppliedHtml = html;
    store.setPersistedDocumentHtml(html);
    this.editor.setEditable(false, false);
    this.session.loading = true;
    applyContentWithoutHistory(this.editor, html);
    this.persisted = { html, doc: this.editor.state.doc };
    this.warmHtml();
    this.cancelContent();
    store.setContent(html);
    this.counts.cancel();
    publishCounts(this.editor);
    store.setDirty(false);
    if (how.resetSaving) store.setSaving(false);
    store.setSaveError(null);
    queueMicrotask(() => {
      if (!this.isCurrent(documentId)) return;
      this.session.loading = false;
      this.editor.setEditable(true, false);
      if (how.placeCaret && (this.options.mayPlaceCaret?.(documentId) ?? true)) {
        this.editor.commands.focus("start", { scrollIntoView: false });
      }
      this.applyTitleRule();
    });
  }

  /** Follows an edit of the writer. */
  handleUpdate(): void {
    if (this.session.loading || this.disposed) return;
    const store = editorStore.getState();
    if (store.editorInstance !== this.editor || store.documentId !== this.session.documentId) return;
    this.scheduleContent();
    this.counts.schedule(this.editor);
    store.setDirty(this.differsFromPersisted(store.persistedDocumentHtml));
    if (store.saveError !== null) store.setSaveError(null);
    this.applyTitleRule();
  }

  private differsFromPersisted(persistedHtml: string): boolean {
    const doc = this.editor.state.doc;
    if (this.persisted?.html === persistedHtml && this.persisted.doc) return !doc.eq(this.persisted.doc);
    // The stored HTML came without its tree (a save by another path): compare HTML, built
    // block by block. Once the two agree the tree is kept for the cheaper comparison.
    const html = documentHtml(doc);
    this.persisted = html === persistedHtml ? { html, doc } : { html: persistedHtml, doc: null };
    return html !== persistedHtml;
  }

  /** The store's `content` and the last seen HTML follow the editor shortly after typing pauses. */
  private scheduleContent(): void {
    if (this.contentTimer) clearTimeout(this.contentTimer);
    this.contentTimer = setTimeout(() => this.flushContent(), CONTENT_DEBOUNCE_MS);
  }

  private cancelContent(): void {
    if (this.contentTimer) clearTimeout(this.contentTimer);
    this.contentTimer = null;
  }

  /**
   * Brings `content` up to date now (before a save, or as the editor goes away);
   * `current` is the editor's HTML when the caller has just read it.
   */
  flushContent(current?: string): void {
    if (!this.contentTimer) return;
    this.cancelContent();
    if (this.session.loading) return;
    const html = current ?? documentHtml(this.editor.state.doc);
    this.session.lastSeenHtml = html;
    const store = editorStore.getState();
    if (store.editorInstance === this.editor && store.documentId === this.session.documentId) store.setContent(html);
  }

  applyTitleRule(): void {
    const title = titleFromDocument(this.editor.state.doc);
    const store = editorStore.getState();
    if (title === null || title === store.documentTitle) return;
    this.session.pendingTitle = title;
    store.setDocumentMeta({ title });
  }

  /** Replaces the content with a document stored elsewhere (restore, another tab). */
  applyRemote(remote: RemoteDocument): void {
    const documentId = this.session.documentId;
    if (!documentId || remote.documentId !== documentId || this.disposed || this.editor.isDestroyed) return;
    const store = editorStore.getState();
    this.editor.setEditable(false, false);
    this.session.loading = true;
    this.session.lastAppliedHtml = remote.html;
    store.setPersistedDocumentHtml(remote.html);
    this.cancelContent();
    store.setContent(remote.html);
    applyContentWithoutHistory(this.editor, remote.html);
    this.persisted = { html: remote.html, doc: this.editor.state.doc };
    this.warmHtml();
    this.counts.cancel();
    publishCounts(this.editor);
    store.setDirty(false);
    store.setSaveError(null);
    store.setDocumentMeta({ title: remote.title, lastSavedAt: remote.updatedAt });
    const key = documentDetailKey(documentId);
    const cached = this.options.queryClient.getQueryData<DocumentRecord>(key);
    if (cached) {
      this.options.queryClient.setQueryData(key, {
        ...cached,
        content: remote.html,
        title: remote.title,
        updatedAt: remote.updatedAt ?? cached.updatedAt,
      });
    }
    queueMicrotask(() => {
      if (!this.isCurrent(documentId)) return;
      this.session.loading = false;
      this.editor.setEditable(true, false);
    });
  }

  /**
   * Loads the server's copy after a conflict: no history, clean. The editor keeps its
   * focus and the caret stays where it was in the text both copies share (inside a
   * changed stretch: at its end), so the writer types on without a click.
   */
  applyServerCopy(html: string, updatedAt: string | null): void {
    const documentId = this.session.documentId;
    if (!documentId || this.disposed || this.editor.isDestroyed) return;
    const store = editorStore.getState();
    this.session.loading = true;
    this.session.lastAppliedHtml = html;
    this.cancelContent();
    applyContentKeepingCaret(this.editor, html);
    this.persisted = { html, doc: this.editor.state.doc };
    this.warmHtml();
    store.setPersistedDocumentHtml(html);
    store.setContent(html);
    this.counts.cancel();
    publishCounts(this.editor);
    store.setDirty(false);
    store.setLastSavedAt(updatedAt);
    this.session.loading = false;
  }

  /**
   * Applies a change stored elsewhere onto the writer's unsaved text, which stays
   * theirs and stays unsaved: the server's HTML becomes the stored one, the step goes
   * in without history (undo keeps to the writer's own edits), the caret maps with it.
   */
  mergeServerChange(step: Step, serverHtml: string, updatedAt: string | null): boolean {
    if (this.disposed || this.editor.isDestroyed || !this.session.documentId) return false;
    const tr = this.editor.state.tr;
    if (tr.maybeStep(step).failed) return false;
    const store = editorStore.getState();
    this.persisted = { html: serverHtml, doc: null };
    this.session.lastAppliedHtml = serverHtml;
    store.setPersistedDocumentHtml(serverHtml);
    store.setLastSavedAt(updatedAt);
    this.editor.view.dispatch(tr.setMeta("addToHistory", false).setMeta(AUTHORSHIP_SUPPRESS, true));
    return true;
  }

  /**
   * Puts text kept on this device back into the editor as the writer's own edit (it
   * makes the document dirty, so the autosave stores it). Answers false when the
   * editor no longer shows `shown` (the writer typed meanwhile): nothing is changed then.
   */
  restoreUnsavedText(shown: PMNode, html: string, title: string | null): boolean {
    if (this.disposed || this.editor.isDestroyed || this.session.loading || !this.editor.state.doc.eq(shown)) return false;
    const restored = this.editor
      .chain()
      .command(({ tr }) => {
        tr.setMeta(AUTHORSHIP_SUPPRESS, true);
        return true;
      })
      .setContent(html, { emitUpdate: true, parseOptions: PARSE_OPTIONS })
      .run();
    if (restored && title !== null) this.session.pendingTitle = title;
    return restored;
  }

  /** Called with each newly opened document, right after its stored HTML is loaded. */
  onOpened(listener: (documentId: string, html: string) => void): () => void {
    this.openedListeners.add(listener);
    return () => this.openedListeners.delete(listener);
  }

  /** Whether the editor's document is exactly the given tree (cheap: shared subtrees compare by identity). */
  showsDocument(doc: PMNode): boolean {
    return this.editor.state.doc.eq(doc);
  }

  /** Raises the known revision when the cached copy is this editor's own content. */
  trackKnownRevision(): void {
    const documentId = this.session.documentId;
    if (!documentId || this.editor.isDestroyed) return;
    const cached = this.options.queryClient.getQueryData<DocumentRecord>(documentDetailKey(documentId));
    if (!cached) return;
    const store = editorStore.getState();
    const own = documentCache.isOwnWrite(this.editor, documentId, cached.content);
    const counts =
      own ||
      cached.content === store.persistedDocumentHtml ||
      cached.content === this.session.lastPersistedHtmlSeen ||
      cached.content === documentHtml(this.editor.state.doc);
    if (!counts) return;
    if (own) this.session.lastPersistedHtmlSeen = cached.content;
    if (typeof cached.revision !== "number" || !Number.isFinite(cached.revision)) {
      documentCache.setKnownRevision(this.editor, documentId, null);
      return;
    }
    const known = documentCache.getKnownRevision(this.editor, documentId, null);
    if (known === null || cached.revision > known) documentCache.setKnownRevision(this.editor, documentId, cached.revision);
  }

  /** The loaded text's HTML, block by block, is built in idle time ahead of the first save. */
  private warmHtml(): void {
    this.stopWarming();
    this.stopWarming = warmDocumentHtml(this.editor.state.doc);
  }

  dispose(): void {
    if (this.disposed) return;
    this.flushContent();
    this.disposed = true;
    this.counts.cancel();
    this.stopWarming();
    for (const off of this.unsubscribers.splice(0)) off();
    if (this.session.documentId && !this.editor.isDestroyed) {
      documentCache.setKnownRevision(this.editor, this.session.documentId, null);
    }
  }
}
