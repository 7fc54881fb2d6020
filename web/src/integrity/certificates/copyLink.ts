// Copies a verify link and says so; when the clipboard refuses, the toast carries the
// link itself so the writer can still copy it by hand.
import { addNotification } from "../../core/ui/toastStore.ts";
import { showErrorToast } from "../../core/api/errorToast.ts";

export async function copyLink(link: string, done: { title: string; message?: string }, failedTitle: string): Promise<boolean> {
  try {
    if (!navigator.clipboard?.writeText) throw new Error("no clipboard");
    await navigator.clipboard.writeText(link);
    addNotification({ type: "success", title: done.title, message: done.message });
    return true;
  } catch {
    showErrorToast({ title: failedTitle, message: link });
    return false;
  }
}

export function openInNewContext(url: string): void {
  window.open(url, "_blank", "noopener,noreferrer");
}
