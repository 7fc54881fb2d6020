// The assistant composer's draft lives in the assistant preferences ("kestro-cowriter"):
// it survives reloads and is forgotten at sign-out (also when another tab signs out).
// Other tools hand a prompt to the assistant with `handDraftToAssistant`: the text lands
// in the composer, after any draft the writer already had, and the assistant panel opens.
import { registerSignOutCleanup } from "../core/session/signOutCleanup.ts";
import { uiStore } from "../core/ui/uiStore.ts";
import { cowriterStore, type DraftMode } from "./cowriterStore.ts";

/** The draft's store; the same record as the assistant preferences. */
export const cowriterDraftStore = cowriterStore;

// Drafts written before the draft joined the preferences were kept under their own key.
const EARLIER_DRAFT_KEY = "kestro-cowriter-draft";
try {
  const earlier = localStorage.getItem(EARLIER_DRAFT_KEY);
  if (earlier !== null) {
    localStorage.removeItem(EARLIER_DRAFT_KEY);
    const text = (JSON.parse(earlier) as { state?: { draftText?: unknown } })?.state?.draftText;
    if (typeof text === "string" && text.trim() !== "" && cowriterStore.getState().draftText.trim() === "") cowriterStore.getState().setDraftText(text);
  }
} catch {
  // Unreadable storage or a damaged record: nothing to carry over.
}

registerSignOutCleanup(() => cowriterStore.getState().setDraftText(""));

/** Puts a prompt into the assistant's composer (after a blank line when a draft exists) and opens the panel. */
export function handDraftToAssistant(prompt: string, options: { mode?: DraftMode } = {}): void {
  const store = cowriterStore.getState();
  const current = store.draftText;
  store.setDraftText(current.trim() === "" ? prompt : `${current}\n\n${prompt}`);
  if (options.mode) store.setDraftModeOverride(options.mode);
  uiStore.getState().setRightPanel("cowriter");
}
