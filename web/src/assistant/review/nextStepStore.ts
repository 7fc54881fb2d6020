// Which documents have already been offered the next step after accepted assistant
// edits, so the offer comes once per document. Only the last 50 are remembered.
import { create } from "zustand";
import { persist } from "zustand/middleware";
import { localJsonStorage } from "../../core/ui/persistStorage.ts";

const REMEMBERED = 50;

interface NextStepState {
  shownDocIds: string[];
  /** False when the document was offered already; otherwise remembers it and answers true. */
  markShown: (documentId: string) => boolean;
}

export const nextStepStore = create<NextStepState>()(
  persist(
    (set, get) => ({
      shownDocIds: [],
      markShown: (documentId) => {
        const shown = get().shownDocIds;
        if (shown.includes(documentId)) return false;
        set({ shownDocIds: [...shown, documentId].slice(-REMEMBERED) });
        return true;
      },
    }),
    {
      name: "kestro-next-step-toast",
      storage: localJsonStorage(),
      partialize: (s) => ({ shownDocIds: s.shownDocIds }),
      merge: (stored, current) => {
        const ids = (stored as { shownDocIds?: unknown } | null)?.shownDocIds;
        return { ...current, shownDocIds: Array.isArray(ids) ? ids.filter((id): id is string => typeof id === "string").slice(-REMEMBERED) : [] };
      },
    },
  ),
);
