// The desktop app's web view shows nothing of a download, unlike a browser: the shell
// reports each one's end and the writer is told where the file went (a second export of
// one name is saved as "references (1).bib", so the name matters) or that it was not saved.
import { t } from "../i18n/t.ts";
import { addNotification } from "../ui/toastStore.ts";
import { isDesktop, listenDownloadEnds } from "./nativeBridge.ts";

/** Returns the unsubscribe. */
export function listenForDesktopDownloads(): () => void {
  if (!isDesktop()) return () => {};
  return listenDownloadEnds((end) => {
    if (end.saved && end.name) {
      addNotification({
        type: "success",
        title: t("toast.download_saved", { name: end.name }),
        ...(end.folder ? { message: t("toast.download_folder", { folder: end.folder }) } : {}),
      });
    } else {
      addNotification({ type: "error", title: t("toast.download_failed"), message: t("toast.download_failed_hint") });
    }
  });
}
