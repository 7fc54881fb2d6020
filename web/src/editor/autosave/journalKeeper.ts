// Keeps the open document's unsaved text in the journal on this device: written in
// the pause after each burst of edits, and within a second however long the burst
// (one write at a time; edits made while one is on its way go in the next), and at
// once when the page is hidden or closed, the editor goes away, the session ends or
// the app quits; removed when the server confirms that very text.
import type { DocumentEditorController } from "../core/documentEditorController.ts";
import { documentHtml } from "../core/documentHtml.ts";
import { textHash } from "../textHash.ts";
import type { JournalEntry, JournalSlot, UnsavedJournal } from "./unsavedJournal.ts";

/**
 * Keys pressed within this time go into one write: 50 ms, longer for long texts (a
 * millisecond per thousand characters, at most a second), whose every write copies
 * the whole text. The page's end writes at once whatever the delay.
 */
export function journalWriteDelay(textLength: number): number {
  return Math.min(1000, Math.max(50, Math.round(textLength / 1000)));
}
/**
 * Keys that follow each other more closely than this are one burst. Each write copies
 * the whole text, and one that lands between two keys holds the second one's frame back
 * (in the desktop shell a key every 70 ms on 5,000 words waited for a write after every key).
 */
export const JOURNAL_QUIET_MS = 300;
/** However long the burst, its text is on this device within this time of its first edit. */
export const JOURNAL_MAX_WAIT_MS = 1000;
const SENT_HASHES_LIMIT = 16;

export interface JournalKeeperDeps {
  journal: UnsavedJournal;
  userId(): string | null;
  /** The revision the editor's text is written against. */
  baseRevision(documentId: string): number | null;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  now(): number;
  /** The page this editor lives in: its drafts are kept apart from other tabs'. */
  pageId: string;
}

export class JournalKeeper {
  /** The account the text belongs to; kept after sign-out so the last write still lands under it. */
  owner: string | null = null;
  documentId: string | null = null;
  /** The HTML the server is known to hold. */
  private confirmedHtml: string | null = null;
  private sent: string[] = [];
  private timer: unknown = null;
  /** When the first edit not yet written was made. */
  private burstStart: number | null = null;
  /** A write is on its way; `writeAgain`: edits came meanwhile. */
  private writing = false;
  private writeAgain = false;
  private lastPut: { html: string; result: Promise<boolean> } | null = null;
  private conflictSlots = 0;

  constructor(
    private readonly controller: DocumentEditorController,
    private readonly deps: JournalKeeperDeps,
  ) {}

  get draftSlot(): JournalSlot {
    return `draft:${this.deps.pageId}`;
  }

  /** A document was loaded: its stored HTML is what the server holds. */
  opened(documentId: string, html: string): void {
    this.cancelTimer();
    this.owner = this.deps.userId() ?? this.owner;
    this.documentId = documentId;
    this.confirmedHtml = html;
    this.sent = [];
    this.lastPut = null;
  }

  /** The server holds `html` now: a record of exactly that text goes; newer text is written again with the new base. */
  confirmed(documentId: string, html: string): void {
    if (documentId !== this.documentId) return;
    this.confirmedHtml = html;
    this.sent = [];
    this.lastPut = null;
    if (this.hasUnsaved()) {
      if (this.owner) void this.deps.journal.remove(this.owner, documentId, this.draftSlot, html);
      this.noteEdit();
    } else if (this.owner) {
      // The editor shows what the server holds (a save, a conflict's server copy, a
      // restore): no draft of this document is worth keeping.
      void this.deps.journal.remove(this.owner, documentId, this.draftSlot);
    }
  }

  /** A save went out: until it is answered the server may hold this text. */
  noteSent(html: string): void {
    const hash = textHash(html);
    this.sent = [...this.sent.filter((h) => h !== hash), hash].slice(-SENT_HASHES_LIMIT);
  }

  noteEdit(): void {
    this.owner = this.deps.userId() ?? this.owner;
    const now = this.deps.now();
    const start = (this.burstStart ??= now);
    const delay = journalWriteDelay(this.lastPut?.html.length ?? this.confirmedHtml?.length ?? 0);
    const due = Math.min(now + Math.max(JOURNAL_QUIET_MS, delay), start + Math.max(JOURNAL_MAX_WAIT_MS, delay));
    if (this.timer !== null) this.deps.clearTimer(this.timer);
    this.timer = this.deps.setTimer(() => {
      this.timer = null;
      this.burstStart = null;
      this.writeBehind();
    }, Math.max(0, due - now));
  }

  private writeBehind(): void {
    if (this.writing) {
      this.writeAgain = true;
      return;
    }
    this.writing = true;
    void this.writeNow().finally(() => {
      this.writing = false;
      if (this.writeAgain) {
        this.writeAgain = false;
        this.writeBehind();
      }
    });
  }

  private currentHtml(): string | null {
    const session = this.controller.session;
    if (session.documentId !== this.documentId || session.loading) return null;
    return this.controller.editor.isDestroyed ? session.lastSeenHtml : documentHtml(this.controller.editor.state.doc);
  }

  hasUnsaved(): boolean {
    const html = this.currentHtml();
    return html !== null && html !== this.confirmedHtml;
  }

  /** Writes the unsaved text now; answers whether the text is safe (true when nothing is unsaved). */
  writeNow(): Promise<boolean> {
    this.cancelTimer();
    const { owner, documentId } = this;
    if (!owner || !documentId) return Promise.resolve(!this.hasUnsaved());
    const html = this.currentHtml();
    if (html === null) return Promise.resolve(true);
    if (html === this.confirmedHtml) {
      // Typed back to the stored text: an older draft must not come back later.
      if (this.lastPut) void this.deps.journal.remove(owner, documentId, this.draftSlot);
      this.lastPut = null;
      return Promise.resolve(true);
    }
    if (this.lastPut?.html === html) return this.lastPut.result;
    const entry: JournalEntry = {
      userId: owner,
      documentId,
      slot: this.draftSlot,
      html,
      title: this.controller.session.pendingTitle,
      baseRevision: this.deps.baseRevision(documentId),
      sentHashes: [...this.sent],
      writtenAt: this.deps.now(),
    };
    const result = this.deps.journal.put(entry);
    this.lastPut = { html, result };
    return result;
  }

  /** Keeps a replaced text until its conflict copy is stored; answers the record's slot and whether it was written. */
  keepConflictCopy(html: string): { slot: JournalSlot; written: Promise<boolean> } | null {
    const { owner, documentId } = this;
    if (!owner || !documentId) return null;
    const slot: JournalSlot = `conflict:${this.deps.now() * 100 + (this.conflictSlots++ % 100)}`;
    const written = this.deps.journal.put({
      userId: owner,
      documentId,
      slot,
      html,
      title: null,
      baseRevision: null,
      sentHashes: [],
      writtenAt: this.deps.now(),
    });
    return { slot, written };
  }

  conflictCopyStored(slot: JournalSlot): void {
    if (this.owner && this.documentId) void this.deps.journal.remove(this.owner, this.documentId, slot);
  }

  /** Leaving would lose text only when it is unsaved and the device refused to keep it. */
  mustAskBeforeLeaving(): boolean {
    return this.hasUnsaved() && !this.deps.journal.writable;
  }

  private cancelTimer(): void {
    if (this.timer !== null) this.deps.clearTimer(this.timer);
    this.timer = null;
    this.burstStart = null;
  }

  dispose(): void {
    this.cancelTimer();
  }
}
