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
export type ResearchMode = "research" | "deep";
export type ResearchSource = "library" | "academic" | "web";

/** Every source kind, in the order they are shown and sent. */
export const RESEARCH_SOURCES: readonly ResearchSource[] = ["library", "academic", "web"];

export interface CowriterPreferences {
  /** Proposed edits are accepted after a visible countdown when "on". */
  autoAccept: AutoAccept;
  /** The composer's unsent text; it survives reloads and is forgotten at sign-out. */
  draftText: string;
  /** The mode chosen for the current draft. */
  draftModeOverride: DraftMode | null;
  /** Chats without a document: a quick answer ("research") or a multi-step report ("deep"). */
  researchMode: ResearchMode;
  /** Chats without a document: where "research" looks, never empty, in `RESEARCH_SOURCES` order. */
  researchSources: ResearchSource[];
}

export interface CowriterStore extends CowriterPreferences {
  toggleAutoAccept: () => void;
  setAutoAccept: (value: AutoAccept) => void;
  /** A blank text also drops the mode chosen for it. */
  setDraftText: (text: string) => void;
  setDraftModeOverride: (mode: DraftMode | null) => void;
  /** Choosing "research" looks everywhere again. */
  setResearchMode: (mode: ResearchMode) => void;
  toggleResearchSource: (source: ResearchSource) => void;
}

export const COWRITER_STORE_NAME = "kestro-cowriter";
export const COWRITER_STORE_VERSION = 1;

const DEFAULTS: CowriterPreferences = { autoAccept: "off", draftText: "", draftModeOverride: null, researchMode: "research", researchSources: [...RESEARCH_SOURCES] };
const DRAFT_MODES: readonly string[] = ["ask", "edit", "plan"];

/** The sources with one switched on or off, in their fixed order; the last one left stays on. */
export function toggledResearchSources(current: readonly ResearchSource[], source: ResearchSource): ResearchSource[] {
  const on = new Set(current.filter((s) => RESEARCH_SOURCES.includes(s)));
  if (on.has(source)) {
    if (on.size === 1) return RESEARCH_SOURCES.filter((s) => on.has(s));
    on.delete(source);
  } else if (RESEARCH_SOURCES.includes(source)) on.add(source);
  return RESEARCH_SOURCES.filter((s) => on.has(s));
}

function readSources(value: unknown): ResearchSource[] {
  const list = Array.isArray(value) ? RESEARCH_SOURCES.filter((s) => value.includes(s)) : [];
  return list.length > 0 ? list : [...RESEARCH_SOURCES];
}

/** Any stored object -> valid preferences; unknown values fall back to the defaults. */
export function normaliseCowriterPreferences(stored: unknown): CowriterPreferences {
  const s = (stored && typeof stored === "object" ? stored : {}) as Record<string, unknown>;
  const draftText = typeof s.draftText === "string" ? s.draftText : DEFAULTS.draftText;
  const mode = typeof s.draftModeOverride === "string" && DRAFT_MODES.includes(s.draftModeOverride) ? (s.draftModeOverride as DraftMode) : null;
  return {
    autoAccept: s.autoAccept === "on" ? "on" : DEFAULTS.autoAccept,
    draftText,
    draftModeOverride: draftText.trim() === "" ? null : mode,
    researchMode: s.researchMode === "deep" ? "deep" : "research",
    researchSources: readSources(s.researchSources),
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
      setResearchMode: (researchMode) => set(researchMode === "research" ? { researchMode, researchSources: [...RESEARCH_SOURCES] } : { researchMode }),
      toggleResearchSource: (source) => set((s) => ({ researchSources: toggledResearchSources(s.researchSources, source) })),
    }),
    {
      name: COWRITER_STORE_NAME,
      version: COWRITER_STORE_VERSION,
      storage: localJsonStorage(),
      partialize: (s): CowriterPreferences => ({
        autoAccept: s.autoAccept,
        draftText: s.draftText,
        draftModeOverride: s.draftModeOverride,
        researchMode: s.researchMode,
        researchSources: s.researchSources,
      }),
      migrate: (stored, version) => migrateCowriterPreferences(stored, version) as CowriterStore,
      merge: (stored, current) => ({ ...current, ...normaliseCowriterPreferences(stored) }),
    },
  ),
);
