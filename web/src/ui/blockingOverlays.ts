import { useEffect } from "react";
import { create } from "zustand";

// Counts the blocking overlays on screen (modals, full-screen takeovers). While any
// is open the editor stays blurred and the consent banner hides.
interface BlockingOverlayState {
  openCount: number;
  openBlockingOverlay: () => void;
  closeBlockingOverlay: () => void;
}

export const blockingOverlayStore = create<BlockingOverlayState>()((set) => ({
  openCount: 0,
  openBlockingOverlay: () => set((s) => ({ openCount: s.openCount + 1 })),
  closeBlockingOverlay: () => set((s) => ({ openCount: Math.max(0, s.openCount - 1) })),
}));

export const isBlockingOverlayOpen = () => blockingOverlayStore.getState().openCount > 0;

/** Counts the calling component as a blocking overlay while `shown` is true. */
export function useBlockingOverlay(shown: boolean) {
  useEffect(() => {
    if (!shown) return;
    blockingOverlayStore.getState().openBlockingOverlay();
    return () => blockingOverlayStore.getState().closeBlockingOverlay();
  }, [shown]);
}
