// Local-storage backing for persisted stores. zustand's persist writes after every
// state change; this storage writes only when the persisted part actually changed,
// so opening a modal or adding a toast touches no storage. Storage failures (private
// mode, quota) never break the interface: the state simply stays in memory.
import type { PersistStorage, StorageValue } from "zustand/middleware";

export function localJsonStorage<S>(): PersistStorage<S> {
  const lastWritten = new Map<string, string>();
  return {
    getItem(name): StorageValue<S> | null {
      let raw: string | null;
      try {
        raw = localStorage.getItem(name);
      } catch {
        return null;
      }
      if (raw === null) return null;
      lastWritten.set(name, raw);
      try {
        const parsed: unknown = JSON.parse(raw);
        return parsed && typeof parsed === "object" ? (parsed as StorageValue<S>) : null;
      } catch {
        // A damaged entry loads as defaults and is replaced by the next write.
        return null;
      }
    },
    setItem(name, value) {
      const raw = JSON.stringify(value);
      if (lastWritten.get(name) === raw) return;
      lastWritten.set(name, raw);
      try {
        localStorage.setItem(name, raw);
      } catch {
        // Ignored: see above.
      }
    },
    removeItem(name) {
      lastWritten.delete(name);
      try {
        localStorage.removeItem(name);
      } catch {
        // Ignored.
      }
    },
  };
}
