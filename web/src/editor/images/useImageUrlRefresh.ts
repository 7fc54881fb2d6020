// Stored images get their current address when a document opens: the image list is
// read, and each image whose address changed is updated in one programmatic change
// that is not the writer's edit (no undo step, not recorded, no save of its own).
import { useEffect } from "react";
import type { Editor } from "@tiptap/core";
import { useQueryClient } from "@tanstack/react-query";
import { useEditorStore } from "../editorStore.ts";
import { AUTHORSHIP_SUPPRESS, PROGRAMMATIC_LOAD } from "../core/transactionMeta.ts";
import { documentImagesQuery, type StoredImage } from "./imageUpload.ts";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { Transaction } from "@tiptap/pm/state";

/** The transaction that gives listed images their listed address, or null when none changed. */
export function refreshImageUrls(doc: PMNode, tr: Transaction, images: readonly StoredImage[]): Transaction | null {
  const urls = new Map(images.map((i) => [i.id, i.url]));
  doc.descendants((node, pos) => {
    if (node.type.name !== "documentImage") return !node.isTextblock;
    const url = urls.get(node.attrs.attachmentId as string);
    if (url && url !== node.attrs.src) tr.setNodeMarkup(pos, undefined, { ...node.attrs, src: url, uploadState: "ready" });
    return false;
  });
  if (!tr.docChanged) return null;
  return tr.setMeta("addToHistory", false).setMeta("preventUpdate", true).setMeta(PROGRAMMATIC_LOAD, true).setMeta(AUTHORSHIP_SUPPRESS, true);
}

export function useImageUrlRefresh(editor: Editor | null, documentId: string): void {
  const queryClient = useQueryClient();
  const persisted = useEditorStore((s) => (s.documentId === documentId ? s.persistedDocumentHtml : ""));
  const hasImages = persisted.includes("data-document-image");
  useEffect(() => {
    if (!editor || !hasImages) return;
    let stale = false;
    queryClient.fetchQuery(documentImagesQuery(documentId)).then(
      (images) => {
        if (stale || editor.isDestroyed) return;
        const tr = refreshImageUrls(editor.state.doc, editor.state.tr, images);
        if (tr) editor.view.dispatch(tr);
      },
      () => undefined,
    );
    return () => {
      stale = true;
    };
  }, [editor, documentId, hasImages, persisted, queryClient]);
}
