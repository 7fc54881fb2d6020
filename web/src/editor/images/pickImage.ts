// "Image" from the slash menu or toolbar: the file picker, then the same upload as a paste.
import type { Editor } from "@tiptap/core";
import { insertImageFile, type ImageInsertionOptions } from "./documentImageInsertion.ts";
import { isAcceptedImage, PICKER_TYPES } from "./imageRules.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { t } from "../../core/i18n/t.ts";

export function imageInsertionOptions(editor: Editor): ImageInsertionOptions | null {
  const ext = editor.extensionManager.extensions.find((e) => e.name === "kestroDocumentImagePasteHandler");
  const options = ext?.options as ImageInsertionOptions | undefined;
  return options?.upload ? options : null;
}

export function pickImageFile(editor: Editor): void {
  const options = imageInsertionOptions(editor);
  if (!options?.upload) return;
  const input = document.createElement("input");
  input.type = "file";
  input.accept = PICKER_TYPES.join(",");
  input.addEventListener("change", () => {
    const file = input.files?.[0];
    if (!file || editor.isDestroyed) return;
    if (!isAcceptedImage(file, true)) {
      addNotification({ type: "error", title: t("editor.image.upload_failed"), message: t("editor.image.not_accepted") });
      return;
    }
    void insertImageFile({ view: editor.view, upload: options.upload!, documentId: options.documentId }, file, "slash");
  });
  input.click();
}
