import { create } from "zustand";
import { persist } from "zustand/middleware";
import { localJsonStorage } from "./persistStorage.ts";

// The guided tour's progress: five steps (0 to 4), persisted under "kestro-tour".
export const TOUR_LAST_STEP = 4;

interface TourState {
  pendingStart: boolean;
  pendingManualTour: boolean;
  active: boolean;
  step: number;
  completed: boolean;
  scheduleStart: () => void;
  startTour: () => void;
  openInteractiveTour: (options: { inEditor: boolean }) => void;
  nextStep: () => void;
  prevStep: () => void;
  skipTour: () => void;
  completeTour: () => void;
}

const finished = { active: false, completed: true, pendingStart: false, pendingManualTour: false, step: 0 };

export const tourStore = create<TourState>()(
  persist(
    (set, get) => ({
      pendingStart: false,
      pendingManualTour: false,
      active: false,
      step: 0,
      completed: false,
      scheduleStart: () => {
        if (!get().completed) set({ pendingStart: true });
      },
      startTour: () => {
        if (!get().completed) set({ active: true, step: 0, pendingStart: false, pendingManualTour: false });
      },
      // A tour asked for by hand runs even after completion.
      openInteractiveTour: ({ inEditor }) => {
        if (inEditor) set({ active: true, step: 0, pendingStart: false, pendingManualTour: false });
        else set({ pendingManualTour: true });
      },
      nextStep: () => {
        const s = get();
        if (!s.active) return;
        if (s.step >= TOUR_LAST_STEP) set(finished);
        else set({ step: s.step + 1 });
      },
      prevStep: () => set((s) => ({ step: Math.max(0, s.step - 1) })),
      skipTour: () => set(finished),
      completeTour: () => set(finished),
    }),
    {
      name: "kestro-tour",
      storage: localJsonStorage(),
      partialize: (s) => ({
        pendingStart: s.pendingStart,
        pendingManualTour: s.pendingManualTour,
        active: s.active,
        step: s.step,
        completed: s.completed,
      }),
    },
  ),
);
