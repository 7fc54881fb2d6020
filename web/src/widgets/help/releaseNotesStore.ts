// This build's release notes for the current brand, the last-seen date, and the
// dialog that shows them (opening it marks the newest entry as seen).
import { create } from "zustand";
import { currentBrand } from "../../core/brand/currentBrand.ts";
import { defaultBrandKey } from "../../core/brand/hostMap.ts";
import { defineDialog } from "../../core/ui/dialogs.ts";
import { LAST_SEEN_KEY, releaseNotesFor, unreadReleaseNotes, type ReleaseNote } from "./releaseNotes.ts";

const files = import.meta.glob<string>("./notes/*.md", { query: "?raw", import: "default", eager: true });

export const releaseNotes: readonly ReleaseNote[] = releaseNotesFor(files, currentBrand.key, defaultBrandKey);

function readLastSeen(): string | null {
  try {
    return localStorage.getItem(LAST_SEEN_KEY);
  } catch {
    return null;
  }
}

export const releaseNotesSeenStore = create<{ lastSeen: string | null }>()(() => ({ lastSeen: readLastSeen() }));

export function useUnreadReleaseNotes(): number {
  return unreadReleaseNotes(releaseNotes, releaseNotesSeenStore((s) => s.lastSeen));
}

export function markReleaseNotesSeen(): void {
  const newest = releaseNotes[0]?.date;
  if (!newest) return;
  try {
    localStorage.setItem(LAST_SEEN_KEY, newest);
  } catch {
    // The dot comes back next load; nothing else depends on it.
  }
  releaseNotesSeenStore.setState({ lastSeen: newest });
}

export const releaseNotesDialog = defineDialog("release-notes");
