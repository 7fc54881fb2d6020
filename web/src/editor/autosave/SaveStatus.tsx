// Where the writer's text is, in words they can act on: shown at once when the device
// is offline or the server cannot be reached (before any save has failed), and when a
// save failed. Nothing while all is well.
import { useSyncExternalStore } from "react";
import { apiHealthStore } from "../../core/api/apiHealthStore.ts";
import { useT } from "../../core/i18n/useT.ts";
import { useEditorStore } from "../editorStore.ts";
import { unsavedJournal } from "./unsavedJournal.ts";

function subscribeOnline(onChange: () => void): () => void {
  window.addEventListener("online", onChange);
  window.addEventListener("offline", onChange);
  return () => {
    window.removeEventListener("online", onChange);
    window.removeEventListener("offline", onChange);
  };
}

const isOnline = () => navigator.onLine !== false;

/** Whether the device says it is online; follows the browser's online and offline events. */
export function useOnline(): boolean {
  return useSyncExternalStore(subscribeOnline, isOnline, () => true);
}

export function SaveStatus() {
  const t = useT();
  const online = useOnline();
  const reachable = apiHealthStore((s) => s.reachable);
  const saveError = useEditorStore((s) => s.saveError);
  const isDirty = useEditorStore((s) => s.isDirty);
  const text = !online || !reachable
    ? t(unsavedJournal.writable ? "editor.autosave.offline" : "editor.autosave.offline_not_kept")
    : isDirty
      ? saveError
      : null;
  return (
    <p className="kestro-save-status" role="status" aria-live="polite" data-save-status={text ? "problem" : "ok"}>
      {text}
    </p>
  );
}
