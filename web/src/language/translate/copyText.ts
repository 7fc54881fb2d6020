// Copying a translation to the clipboard, with the toast that says how it went.
import { addNotification } from "../../core/ui/toastStore.ts";

export async function copyText(text: string, t: (key: string) => string): Promise<void> {
  try {
    if (!navigator.clipboard?.writeText) throw new Error("no clipboard");
    await navigator.clipboard.writeText(text);
    addNotification({ type: "success", title: t("translate.copied_title"), message: text });
  } catch {
    addNotification({ type: "error", title: t("translate.copy_failed_title"), message: t("translate.copy_failed_message") });
  }
}
