// The writer's assistant preferences, kept in local storage as "kestro-cowriter".
// Version 1 added `autoAccept`; stored state of version 0 gains it switched off, so
// nobody finds edits landing on their own after an update. Further preferences of
// the assistant belong here too: add the field, its default in `DEFAULTS`, and its
// check in `normaliseCowriterPreferences`, with a migration when a stored value would
// change meaning.
import { create } from "zustand";
import { persist } from "zustand/middleware";
import { localJsonStorage } from "../core/ui/persistStorage.ts";

export type AutoAccept = "on" | "off";
export type DraftMode = "ask" | "edit" | "plan";

export interface CowriterPreferences {
  /** Proposed edits are accepted after a visible countdown when "on". */
  autoAccept: AutoAccept;
  /** The composer's unsent text; it survives reloads and is forgotten at sign-out. */
  draftText: string;
  /** The mode chosen for the current draft. */
  draftModeOverride: DraftMode | null;
}

export interface CowriterStore extends CowriterPreferences {
  toggleAutoAccept: () => void;
  setAutoAccept: (value: AutoAccept) => void;
  /** A blank text also drops the mode chosen for it. */
  setDraftText: (text: string) => void;
  setDraftModeOverride: (mode: DraftMode | null) => void;
}

export const COWRITER_STORE_NAME = "kestro-cowriter";
export const COWRITER_STORE_VERSION = 1;

const DEFAULTS: CowriterPreferences = { autoAccept: "off", draftText: "", draftModeOverride: null };
const DRAFT_MODES: readonly string[] = ["ask", "edit", "plan"];

/** Any stored object -> valid preferences; unknown values fall back to the defaults. */
export function normaliseCowriterPreferences(stored: unknown): CowriterPreferences {
  const s = (stored && typeof stored === "object" ? stored : {}) as Record<string, unknown>;
  const draftText = typeof s.draftText === "string" ? s.draftText : DEFAULTS.draftText;
  const mode = typeof s.draftModeOverride === "string" && DRAFT_MODES.includes(s.draftModeOverride) ? (s.draftModeOverride as DraftMode) : null;
  return {
    autoAccept: s.autoAccept === "on" ? "on" : DEFAULTS.autoAccept,
    draftText,
    draftModeOverride: draftText.trim() === "" ? null : mode,
  };
}

/** Stored state of an older version -> the current version. */
export function migrateCowriterPreferences(stored: unknown, version: number): CowriterPreferences {
  const s = (stored && typeof stored === "object" ? stored : {}) as Record<string, unknown>;
  if (version < 1) return normaliseCowriterPreferences({ ...s, autoAccept: "off" });
  return normaliseCowriterPreferences(s);
}

export const cowriterStore = create<CowriterStore>()(
  persist(
    (set) => ({
      ...DEFAULTS,
      toggleAutoAccept: () => set((s) => ({ autoAccept: s.autoAccept === "on" ? "off" : "on" })),
      setAutoAccept: (autoAccept) => set({ autoAccept }),
      setDraftText: (draftText) => set(draftText.trim() === "" ? { draftText, draftModeOverride: null } : { draftText }),
      setDraftModeOverride: (draftModeOverride) => set({ draftModeOverride }),
    }),
    {
      name: COWRITER_STORE_NAME,
      version: COWRITER_STORE_VERSION,
      storage: localJsonStorage(),
      partialize: (s): CowriterPreferences => ({ autoAccept: s.autoAccept, draftText: s.draftText, draftModeOverride: s.draftModeOverride }),
      migrate: (stored, version) => migrateCowriterPreferences(stored, version) as CowriterStore,
      merge: (stored, current) => ({ ...current, ...normaliseCowriterPreferences(stored) }),
    },
  ),
);
