// The document's save state as the header shows it, derived from the editor store
// (first match wins), and the texts around it.
export type SaveState = "saving" | "error" | "offline" | "dirty" | "saved" | "not_saved";

export interface SaveFacts {
  isSaving: boolean;
  saveError: string | null;
  isDirty: boolean;
  lastSavedAt: string | null;
}

export function saveStateOf(facts: SaveFacts, online: boolean): SaveState {
  if (facts.isSaving) return "saving";
  if (facts.saveError) return "error";
  if (!online && facts.isDirty) return "offline";
  if (facts.isDirty) return "dirty";
  if (facts.lastSavedAt) return "saved";
  return "not_saved";
}

export const SAVE_STATE_KEYS: Record<SaveState, string> = {
  saving: "editor.document_status.state_saving",
  error: "editor.document_status.state_error",
  offline: "editor.document_status.state_offline",
  dirty: "editor.document_status.state_dirty",
  saved: "editor.document_status.state_saved",
  not_saved: "editor.document_status.state_not_saved",
};

/** A save error as the popover shows it: at most 140 characters (137 and "…"). */
export function shortError(message: string): string {
  return message.length > 140 ? `${message.slice(0, 137)}…` : message;
}
