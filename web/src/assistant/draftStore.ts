// The assistant composer's unsent text and the mode chosen for it. It survives reloads
// and is forgotten at sign-out (also when another tab signs out). Other tools hand a
// prompt to the assistant with `handDraftToAssistant`: the text lands in the composer,
// after any draft the writer already had, and the assistant panel opens.
import { create } from "zustand";
import { persist } from "zustand/middleware";
import { localJsonStorage } from "../core/ui/persistStorage.ts";
import { registerSignOutCleanup } from "../core/session/signOutCleanup.ts";
import { uiStore } from "../core/ui/uiStore.ts";
import type { RunMode } from "./runClient.ts";

interface CowriterDraftState {
  draftText: string;
  draftModeOverride: RunMode | null;
  /** A blank text also drops the mode chosen for it. */
  setDraftText(text: string): void;
  setDraftModeOverride(mode: RunMode | null): void;
}

const MODES: readonly string[] = ["ask", "edit", "plan"];

export const cowriterDraftStore = create<CowriterDraftState>()(
  persist(
    (set) => ({
      draftText: "",
      draftModeOverride: null,
      setDraftText: (text) => set(text.trim() === "" ? { draftText: text, draftModeOverride: null } : { draftText: text }),
      setDraftModeOverride: (mode) => set({ draftModeOverride: mode }),
    }),
    {
      name: "kestro-cowriter-draft",
      version: 1,
      storage: localJsonStorage(),
      partialize: (s) => ({ draftText: s.draftText, draftModeOverride: s.draftModeOverride }),
      merge: (persisted, current) => {
        const p = (persisted ?? {}) as { draftText?: unknown; draftModeOverride?: unknown };
        return {
          ...current,
          draftText: typeof p.draftText === "string" ? p.draftText : "",
          draftModeOverride: typeof p.draftModeOverride === "string" && MODES.includes(p.draftModeOverride) ? (p.draftModeOverride as RunMode) : null,
        };
      },
    },
  ),
);

registerSignOutCleanup(() => cowriterDraftStore.getState().setDraftText(""));

/** Puts a prompt into the assistant's composer (after a blank line when a draft exists) and opens the panel. */
export function handDraftToAssistant(prompt: string, options: { mode?: RunMode } = {}): void {
  const store = cowriterDraftStore.getState();
  const current = store.draftText;
  store.setDraftText(current.trim() === "" ? prompt : `${current}\n\n${prompt}`);
  if (options.mode) store.setDraftModeOverride(options.mode);
  uiStore.getState().setRightPanel("cowriter");
}
