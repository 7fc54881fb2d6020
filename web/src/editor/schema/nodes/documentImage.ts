// Block image with an optional caption. An upload that never finished (no usable
// src, or only a pending id) must not come back after a reload.
import { Node } from "@tiptap/core";
import { safeMergeAttributes } from "../safeMergeAttributes.ts";

export type UploadState = "ready" | "uploading" | "failed";

export interface DocumentImageAttrs {
  attachmentId: string | null;
  src: string | null;
  width: number | null;
  height: number | null;
  alt: string;
  caption: string;
  uploadState: UploadState;
}

/** A blob: URL only lives as long as the page that made it, so it counts as no src. */
function usableSrc(src: string | null | undefined): string | null {
  if (!src || src.trim() === "" || /^blob:/i.test(src.trim())) return null;
  return src;
}

function isRealAttachmentId(id: string | null): boolean {
  return !!id && !id.startsWith("pending_");
}

function dimension(value: string | null): number | null {
  if (value === null || value.trim() === "") return null;
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : null;
}

export function parseDocumentImage(figure: HTMLElement): DocumentImageAttrs | false {
  const img = figure.querySelector("img");
  const src = usableSrc(img?.getAttribute("src"));
  const attachmentId = figure.getAttribute("data-attachment-id") || null;
  if (!src && !isRealAttachmentId(attachmentId)) return false;
  const stored = figure.getAttribute("data-upload-state");
  let uploadState: UploadState = stored === "uploading" || stored === "failed" ? stored : "ready";
  if (uploadState === "uploading" && (!src || !isRealAttachmentId(attachmentId))) uploadState = "failed";
  return {
    attachmentId,
    src,
    width: dimension(img?.getAttribute("width") ?? null),
    height: dimension(img?.getAttribute("height") ?? null),
    alt: img?.getAttribute("alt") ?? "",
    caption: figure.querySelector("figcaption")?.textContent ?? "",
    uploadState,
  };
}

export const DocumentImage = Node.create({
  name: "documentImage",
  group: "block",
  atom: true,
  draggable: true,
  selectable: true,
  isolating: true,

  addAttributes() {
    return {
      attachmentId: { default: null, rendered: false },
      src: { default: null, rendered: false },
      width: { default: null, rendered: false },
      height: { default: null, rendered: false },
      alt: { default: "", rendered: false },
      caption: { default: "", rendered: false },
      uploadState: { default: "ready", rendered: false },
    };
  },

  parseHTML() {
    return [
      { tag: "figure[data-document-image]", getAttrs: (el) => parseDocumentImage(el as HTMLElement) },
      // What the rule above refuses is dropped whole, caption included.
      { tag: "figure[data-document-image]", ignore: true, priority: 40 },
    ];
  },

  renderHTML({ node }) {
    const a = node.attrs as DocumentImageAttrs;
    const figure = safeMergeAttributes(
      { "data-document-image": "" },
      a.attachmentId ? { "data-attachment-id": a.attachmentId } : null,
      { "data-upload-state": a.uploadState, class: "kestro-document-image", contenteditable: "false" },
    );
    const img = safeMergeAttributes(
      { alt: a.alt ?? "" },
      a.src ? { src: a.src } : null,
      a.width !== null ? { width: String(a.width) } : null,
      a.height !== null ? { height: String(a.height) } : null,
      { loading: "lazy", decoding: "async" },
    );
    return ["figure", figure, ["img", img], ["figcaption", {}, a.caption ?? ""]];
  },

  renderText({ node }) {
    return (node.attrs as DocumentImageAttrs).caption ?? "";
  },
});
