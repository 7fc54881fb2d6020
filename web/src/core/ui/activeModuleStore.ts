import { create } from "zustand";
import { persist } from "zustand/middleware";
import { localJsonStorage } from "./persistStorage.ts";

// The module shown in the right panel.
interface ActiveModuleState {
  activeId: string;
  setActiveId: (id: string) => void;
}

/** Module ids that were renamed: stored old ids open their successor. */
const RENAMED: Record<string, string> = { aidetect: "plagiarism", glossary: "translate" };

/** Stored state of any version -> current: a missing id is the default, a renamed one its successor. */
export function migrateActiveModule(persisted: unknown): { activeId: string } {
  const state = (persisted && typeof persisted === "object" ? persisted : {}) as { activeId?: unknown };
  const id = typeof state.activeId === "string" && state.activeId !== "" ? state.activeId : "cowriter";
  return { activeId: RENAMED[id] ?? id };
}

export const activeModuleStore = create<ActiveModuleState>()(
  persist(
    (set) => ({
      activeId: "cowriter",
      setActiveId: (activeId) => set({ activeId }),
    }),
    {
      name: "kestro-active-module",
      version: 2,
      storage: localJsonStorage(),
      partialize: (s) => ({ activeId: s.activeId }),
      migrate: (persisted) => migrateActiveModule(persisted) as ActiveModuleState,
      merge: (persisted, current) => ({ ...current, ...migrateActiveModule(persisted) }),
    },
  ),
);
