// Unsaved text kept on this device: records per signed-in user and document, written
// while the editor holds text the server has not confirmed and removed by the answer
// that confirms it. They outlive the page (a closed tab, a crash, a quit, a session
// that ended) and are saved back when the document opens again, the user signs in or
// the network returns. Records hold text only, never a token, and are read only for
// the account that wrote them.
import { openDB, type DBSchema, type IDBPDatabase } from "idb";

export const JOURNAL_DATABASE = "kestro-unsaved-text";
const STORE = "entries";

/**
 * "draft:<page>": the unsaved text of an editor of one page (each tab keeps its own, so
 * two tabs on one document never overwrite each other's). "conflict:<n>": a replaced
 * text whose conflict copy is not stored yet.
 */
export type JournalSlot = `draft:${string}` | `conflict:${number}`;

export const isDraft = (slot: JournalSlot) => slot.startsWith("draft:");

/** This page's id. The page holds a lock of that name while it lives, so other tabs can tell its drafts are still being written. */
export const PAGE_ID = Math.random().toString(36).slice(2) + Date.now().toString(36);
const PAGE_LOCK_PREFIX = "kestro-page-";

if (typeof navigator !== "undefined" && navigator.locks?.request) {
  void navigator.locks.request(PAGE_LOCK_PREFIX + PAGE_ID, () => new Promise<never>(() => {})).catch(() => {});
}

/** Ids of the pages of this browser that are open now (empty where the browser cannot tell). */
export async function openPages(): Promise<Set<string>> {
  try {
    const { held = [] } = (await navigator.locks?.query()) ?? {};
    return new Set(held.map((l) => l.name ?? "").filter((n) => n.startsWith(PAGE_LOCK_PREFIX)).map((n) => n.slice(PAGE_LOCK_PREFIX.length)));
  } catch {
    return new Set();
  }
}

export interface JournalEntry {
  userId: string;
  documentId: string;
  slot: JournalSlot;
  html: string;
  /** The title not yet sent with the text, if any. */
  title: string | null;
  /** The revision the text was written against; null when not known. */
  baseRevision: number | null;
  /** Hashes of texts sent to the server whose answer never came: the server may hold any of them. */
  sentHashes: string[];
  writtenAt: number;
}

interface JournalSchema extends DBSchema {
  entries: { key: [string, string, string]; value: JournalEntry; indexes: { byUser: string } };
}

export interface UnsavedJournal {
  /** Answers false when the device refused to store it. */
  put(entry: JournalEntry): Promise<boolean>;
  get(userId: string, documentId: string, slot: JournalSlot): Promise<JournalEntry | null>;
  /** Every record of one user, optionally of one document. */
  list(userId: string, documentId?: string): Promise<JournalEntry[]>;
  /** Removes a record; with `ifHtml`, only while it still holds that text (newer text stays). */
  remove(userId: string, documentId: string, slot: JournalSlot, ifHtml?: string): Promise<void>;
  /** False once the device refused to store a record (private mode, full disk, blocked storage). */
  readonly writable: boolean;
}

export function createUnsavedJournal(name = JOURNAL_DATABASE): UnsavedJournal {
  let db: Promise<IDBPDatabase<JournalSchema>> | null = null;
  let writable = typeof indexedDB !== "undefined";
  const open = () => {
    db ??= openDB<JournalSchema>(name, 1, {
      upgrade(database) {
        const store = database.createObjectStore(STORE, { keyPath: ["userId", "documentId", "slot"] });
        store.createIndex("byUser", "userId");
      },
      // Another page of a newer build wants to upgrade: let it.
      blocking() {
        void db?.then((d) => d.close());
        db = null;
      },
    });
    // A failed open is tried again by the next call.
    db.catch(() => {
      db = null;
    });
    return db;
  };

  return {
    get writable() {
      return writable;
    },
    async put(entry) {
      try {
        const tx = (await open()).transaction(STORE, "readwrite");
        tx.store.put(entry).catch(() => {});
        // Committed at once, not when the page's task ends: a write made as the page
        // closes reaches the disk even though the page is gone before the answer.
        tx.commit();
        await tx.done;
        writable = true;
        return true;
      } catch (error) {
        console.warn("[journal] unsaved text not stored on this device", error);
        writable = false;
        return false;
      }
    },
    async get(userId, documentId, slot) {
      try {
        return (await (await open()).get(STORE, [userId, documentId, slot])) ?? null;
      } catch {
        return null;
      }
    },
    async list(userId, documentId) {
      try {
        const all = await (await open()).getAllFromIndex(STORE, "byUser", userId);
        return documentId === undefined ? all : all.filter((e) => e.documentId === documentId);
      } catch {
        return [];
      }
    },
    async remove(userId, documentId, slot, ifHtml) {
      try {
        const tx = (await open()).transaction(STORE, "readwrite");
        const key: [string, string, string] = [userId, documentId, slot];
        if (ifHtml === undefined || (await tx.store.get(key))?.html === ifHtml) await tx.store.delete(key);
        await tx.done;
      } catch {
        /* the record stays; it is saved back or found equal to the server's text later */
      }
    },
  };
}

/** The journal of this page. */
export const unsavedJournal: UnsavedJournal = createUnsavedJournal();
