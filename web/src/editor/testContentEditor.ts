// Test support: a real editor with the content extensions and a scripted image upload.
import { Editor } from "@tiptap/core";
import { createEditorExtensions } from "./schema/index.ts";
import { contentExtensions } from "./contentExtensions.ts";
import type { ImageUploader } from "./images/imageUpload.ts";

export function createContentEditor(html: string, upload: ImageUploader | null = null, documentId = "doc-1"): Editor {
  const element = document.createElement("div");
  document.body.append(element);
  return new Editor({
    element,
    extensions: createEditorExtensions({ extra: contentExtensions({ upload, documentId: () => documentId }) }),
    content: html,
  });
}
