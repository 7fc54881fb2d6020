// Saving back the unsaved text kept on this device. A draft written against the
// revision the server still holds (or against a text this device sent and never heard
// back about) becomes the document again; otherwise the document changed elsewhere
// since, and the draft goes into History as a conflict copy. Either way the writer is
// told, and the record is removed only once the server has the text.
import { isApiError } from "../../core/api/apiError.ts";
import type { DocumentRecord } from "../../core/documents/documentTypes.ts";
import { textHash } from "../textHash.ts";
import { isDraft, openPages, PAGE_ID, type JournalEntry, type UnsavedJournal } from "./unsavedJournal.ts";

export type RecoveryPlan = "drop" | "save" | "conflictCopy";

export function planRecovery(entry: JournalEntry, server: Pick<DocumentRecord, "content" | "revision">): RecoveryPlan {
  if (entry.html === server.content) return "drop";
  if (!isDraft(entry.slot)) return "conflictCopy";
  if (entry.baseRevision === server.revision) return "save";
  return entry.sentHashes.includes(textHash(server.content)) ? "save" : "conflictCopy";
}

export interface RecoveryToast {
  type: "success" | "warning" | "info";
  title: string;
  message: string;
  durationMs?: number;
}

export interface RecoveryDeps {
  journal: UnsavedJournal;
  get(documentId: string): Promise<DocumentRecord>;
  patch(documentId: string, body: Record<string, unknown>): Promise<DocumentRecord>;
  saveConflictCopy(documentId: string, content: string): Promise<unknown>;
  toast(toast: RecoveryToast): void;
  text(key: string, params?: Record<string, string>): string;
  /** A copy the server stored (for the query cache). */
  onStored?(doc: DocumentRecord): void;
  /**
   * Makes a new document for text whose document is gone (deleted elsewhere). One key per
   * kept text, so two tabs saving it back make one document.
   */
  createCopy?(body: { title: string; content: string }, idempotencyKey: string): Promise<DocumentRecord>;
}

export interface RecoveryOptions {
  /** The server copy when the caller has just read it (an editor that loaded the document). */
  server?: DocumentRecord;
  /**
   * Puts a draft that may become the document into the open editor, which then saves it;
   * answers false when the editor changed meanwhile (the draft then becomes a conflict copy).
   * Without it the draft is saved here.
   */
  restoreDraft?: (entry: JournalEntry) => boolean;
}

const inFlight = new Map<string, Promise<void>>();
const keyOf = (userId: string, documentId: string) => `${userId}\u0000${documentId}`;

/** Saves back every record of one document; one run per user and document at a time. */
export function recoverDocument(userId: string, documentId: string, deps: RecoveryDeps, options: RecoveryOptions = {}): Promise<void> {
  const key = keyOf(userId, documentId);
  const previous = inFlight.get(key) ?? Promise.resolve();
  const run = previous.then(() => recoverNow(userId, documentId, deps, options)).catch((error: unknown) => {
    console.warn("[journal] unsaved text not saved back yet", error);
  });
  inFlight.set(key, run);
  void run.finally(() => {
    if (inFlight.get(key) === run) inFlight.delete(key);
  });
  return run;
}

/** Waits for a recovery of this document that is under way. */
export function recoveryUnderWay(userId: string, documentId: string): Promise<void> {
  return inFlight.get(keyOf(userId, documentId)) ?? Promise.resolve();
}

async function recoverNow(userId: string, documentId: string, deps: RecoveryDeps, options: RecoveryOptions): Promise<void> {
  // Another open tab's draft is still its own: it saves it itself.
  const live = await openPages();
  const entries = (await deps.journal.list(userId, documentId)).filter(
    (e) => !(isDraft(e.slot) && e.slot !== `draft:${PAGE_ID}` && live.has(e.slot.slice("draft:".length))),
  );
  if (entries.length === 0) return;
  let server: DocumentRecord;
  try {
    server = options.server ?? (await deps.get(documentId));
  } catch (error) {
    // The document was deleted on another device (or its trash emptied) while this device
    // still held text for it: that text becomes a document of its own, never dropped.
    if (isApiError(error) && error.status === 404 && deps.createCopy) return keepAsNewDocuments(userId, documentId, entries, deps);
    throw error;
  }
  // Conflict copies first: they never change the document.
  entries.sort((a, b) => (isDraft(a.slot) ? 1 : 0) - (isDraft(b.slot) ? 1 : 0) || a.writtenAt - b.writtenAt);
  for (const entry of entries) {
    const plan = planRecovery(entry, server);
    if (plan === "drop") {
      await deps.journal.remove(userId, documentId, entry.slot, entry.html);
      continue;
    }
    if (plan === "save" && options.restoreDraft) {
      if (options.restoreDraft(entry)) {
        deps.toast({
          type: "success",
          title: deps.text("editor.journal.recovered_title"),
          message: deps.text("editor.journal.recovered_restored"),
        });
        continue;
      }
    } else if (plan === "save") {
      const body: Record<string, unknown> = { content: entry.html, source: "autosave", expectedRevision: server.revision };
      if (entry.title !== null) body.title = entry.title;
      server = await deps.patch(documentId, body);
      deps.onStored?.(server);
      await deps.journal.remove(userId, documentId, entry.slot, entry.html);
      deps.toast({
        type: "success",
        title: deps.text("editor.journal.recovered_title"),
        message: deps.text("editor.journal.recovered_saved", { title: server.title }),
        durationMs: 8000,
      });
      continue;
    }
    await deps.saveConflictCopy(documentId, entry.html);
    await deps.journal.remove(userId, documentId, entry.slot, entry.html);
    deps.toast({
      type: "warning",
      title: deps.text("editor.journal.recovered_title"),
      message: deps.text("editor.journal.recovered_conflict_copy", { title: server.title }),
      durationMs: 12000,
    });
  }
}

const hasText = (html: string) => html.replace(/<[^>]*>/g, "").trim().length > 0;

async function keepAsNewDocuments(userId: string, documentId: string, entries: JournalEntry[], deps: RecoveryDeps): Promise<void> {
  const createCopy = deps.createCopy!;
  for (const entry of [...entries].sort((a, b) => a.writtenAt - b.writtenAt)) {
    if (hasText(entry.html)) {
      const title = deps.text("editor.journal.recovered_copy_title", { title: entry.title?.trim() || deps.text("editor.journal.untitled") });
      const doc = await createCopy({ title, content: entry.html }, `recovered-${documentId}-${textHash(`${entry.slot}\u0000${entry.html}`)}`);
      deps.onStored?.(doc);
      deps.toast({
        type: "warning",
        title: deps.text("editor.journal.recovered_title"),
        message: deps.text("editor.journal.recovered_deleted", { title: doc.title }),
        durationMs: 12000,
      });
    }
    await deps.journal.remove(userId, documentId, entry.slot, entry.html);
  }
}

/** Documents open in an editor of this page: that editor saves back their records itself. */
const openHere = new Map<string, number>();

export function claimDocument(userId: string, documentId: string): () => void {
  const key = keyOf(userId, documentId);
  openHere.set(key, (openHere.get(key) ?? 0) + 1);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    const left = (openHere.get(key) ?? 1) - 1;
    if (left > 0) openHere.set(key, left);
    else openHere.delete(key);
  };
}

/** Saves back the records of every document of `userId` that no editor of this page has open. */
export async function recoverAllDocuments(userId: string, deps: RecoveryDeps): Promise<void> {
  const entries = await deps.journal.list(userId);
  const documents = [...new Set(entries.map((e) => e.documentId))];
  for (const documentId of documents) {
    if (!openHere.has(keyOf(userId, documentId))) await recoverDocument(userId, documentId, deps);
  }
}
