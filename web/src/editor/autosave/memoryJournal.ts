// A journal held in memory, with the stored journal's behaviour (every call answers
// later, records are copies): for tests and the soak, where there is no IndexedDB.
import type { JournalEntry, JournalSlot, UnsavedJournal } from "./unsavedJournal.ts";

export function createMemoryJournal(): UnsavedJournal & { entries: Map<string, JournalEntry>; refuseWrites: boolean } {
  const entries = new Map<string, JournalEntry>();
  const keyOf = (userId: string, documentId: string, slot: string) => `${userId}|${documentId}|${slot}`;
  const later = <T>(fn: () => T) => Promise.resolve().then(fn);
  const journal = {
    entries,
    refuseWrites: false,
    writable: true,
    put: (entry: JournalEntry) =>
      later(() => {
        journal.writable = !journal.refuseWrites;
        if (journal.refuseWrites) return false;
        entries.set(keyOf(entry.userId, entry.documentId, entry.slot), structuredClone(entry));
        return true;
      }),
    get: (userId: string, documentId: string, slot: JournalSlot) => later(() => structuredClone(entries.get(keyOf(userId, documentId, slot)) ?? null)),
    list: (userId: string, documentId?: string) =>
      later(() => [...entries.values()].filter((e) => e.userId === userId && (documentId === undefined || e.documentId === documentId)).map((e) => structuredClone(e))),
    remove: (userId: string, documentId: string, slot: JournalSlot, ifHtml?: string) =>
      later(() => {
        const key = keyOf(userId, documentId, slot);
        if (ifHtml === undefined || entries.get(key)?.html === ifHtml) entries.delete(key);
      }),
  };
  return journal;
}
