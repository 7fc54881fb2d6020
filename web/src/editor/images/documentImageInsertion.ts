// Pictures pasted, dropped or picked: a placeholder with the local picture stands in the
// document while the upload runs, then becomes the stored image. A placeholder the
// writer deleted meanwhile does not lose the upload: the image is inserted at the
// selection instead. A failed upload leaves the placeholder marked, with its remove
// button, and a reload drops it (it never got a stored address).
import { Extension, type Editor } from "@tiptap/core";
import { Plugin, PluginKey, Selection } from "@tiptap/pm/state";
import type { EditorProps, EditorView } from "@tiptap/pm/view";
import type { Node as PMNode } from "@tiptap/pm/model";
import { AUTHORSHIP_SUPPRESS, authorshipMeta } from "../core/transactionMeta.ts";
import { isInternalPaste } from "../core/internalClipboard.ts";
import type { DocumentImageAttrs } from "../schema/nodes/documentImage.ts";
import { browserPastedPicture, clipboardImageWins, isAcceptedImage, placeholderId } from "./imageRules.ts";
import type { ImageSource, ImageUploader, UploadedImage } from "./imageUpload.ts";

const LOG = "[kestro/DocumentImage]";
export const FAILED_URL_RELEASE_MS = 30_000;

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    documentImageCommands: {
      insertDocumentImage: (attrs: Partial<DocumentImageAttrs>) => ReturnType;
      updateDocumentImageByAttachmentId: (attachmentId: string, attrs: Partial<DocumentImageAttrs>) => ReturnType;
    };
  }
}

function imagesWithId(doc: PMNode, attachmentId: string): number[] {
  const found: number[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name === "documentImage" && node.attrs.attachmentId === attachmentId) found.push(pos);
    return !node.isTextblock;
  });
  return found;
}

/** Merges attrs into every image with that id, outside undo history; false when none. */
function patchImages(view: EditorView, attachmentId: string, attrs: Partial<DocumentImageAttrs>): boolean {
  const positions = imagesWithId(view.state.doc, attachmentId);
  if (positions.length === 0) return false;
  const tr = view.state.tr;
  for (const pos of positions) {
    const node = tr.doc.nodeAt(pos)!;
    tr.setNodeMarkup(pos, undefined, { ...node.attrs, ...attrs });
  }
  view.dispatch(tr.setMeta("addToHistory", false).setMeta(AUTHORSHIP_SUPPRESS, true));
  return true;
}

export interface ImageInsertionOptions {
  upload: ImageUploader | null;
  /** The document the editor shows; an upload that outlives it is dropped. */
  documentId: () => string | null;
}

export interface InsertContext {
  view: EditorView;
  upload: ImageUploader;
  documentId: () => string | null;
  /** Where object addresses come from (tests stand in for the browser's). */
  urls?: Pick<typeof URL, "createObjectURL" | "revokeObjectURL">;
}

/** Puts a placeholder for the file at the selection and swaps in the stored image when the upload ends. */
export async function insertImageFile(ctx: InsertContext, file: File, source: ImageSource): Promise<void> {
  const { view } = ctx;
  const urls = ctx.urls ?? URL;
  const id = placeholderId();
  const local = urls.createObjectURL(file);
  const startedFor = ctx.documentId();
  const type = view.state.schema.nodes.documentImage!;
  const placeholder = type.create({ attachmentId: id, src: local, uploadState: "uploading" });
  const tr = view.state.tr.replaceSelectionWith(placeholder).scrollIntoView();
  if (source !== "slash") tr.setMeta(authorshipMeta("externalPaste"), true);
  view.dispatch(tr);
  if (imagesWithId(view.state.doc, id).length === 0) console.error(`${LOG} insertPlaceholder failed — placeholder not in doc`);

  let uploaded: UploadedImage;
  try {
    uploaded = await ctx.upload({ blob: file, source, placeholderId: id, fileName: file.name });
  } catch (error) {
    console.error(`${LOG} upload failed`, error);
    if (!view.isDestroyed && ctx.documentId() === startedFor) {
      try {
        patchImages(view, id, { uploadState: "failed" });
      } catch (e) {
        console.error(`${LOG} patchPlaceholder dispatch failed`, e);
      }
    }
    setTimeout(() => urls.revokeObjectURL(local), FAILED_URL_RELEASE_MS);
    return;
  }
  try {
    if (view.isDestroyed || ctx.documentId() !== startedFor) return;
    const ready: Partial<DocumentImageAttrs> = {
      attachmentId: uploaded.attachmentId,
      src: uploaded.url,
      width: uploaded.width,
      height: uploaded.height,
      alt: uploaded.alt,
      uploadState: "ready",
    };
    let patched = false;
    try {
      patched = patchImages(view, id, ready);
    } catch (e) {
      console.error(`${LOG} patchPlaceholder dispatch failed`, e);
    }
    if (!patched) {
      try {
        const node = type.create({ ...ready, caption: "" });
        view.dispatch(view.state.tr.replaceSelectionWith(node).setMeta(AUTHORSHIP_SUPPRESS, true));
      } catch (e) {
        console.error(`${LOG} insertReadyImage fallback failed`, e);
      }
    }
  } finally {
    urls.revokeObjectURL(local);
  }
}

function firstAcceptedFile(files: Iterable<File>, allowSvg = false): File | null {
  for (const f of files) if (isAcceptedImage(f, allowSvg)) return f;
  return null;
}

function clipboardFiles(data: DataTransfer): File[] {
  const files: File[] = [];
  for (const item of Array.from(data.items ?? [])) {
    if (item.kind !== "file") continue;
    const f = item.getAsFile();
    if (f) files.push(f);
  }
  return files.length > 0 ? files : Array.from(data.files ?? []);
}

function context(editor: Editor, options: ImageInsertionOptions): InsertContext | null {
  if (!options.upload) return null;
  return { view: editor.view, upload: options.upload, documentId: options.documentId };
}

export const DocumentImageCommands = Extension.create({
  name: "documentImageCommands",
  addCommands() {
    return {
      insertDocumentImage:
        (attrs) =>
        ({ chain }) =>
          chain().focus().insertContent({ type: "documentImage", attrs }).run(),
      updateDocumentImageByAttachmentId:
        (attachmentId, attrs) =>
        ({ state, tr, dispatch }) => {
          if (!attachmentId) return false;
          const positions = imagesWithId(state.doc, attachmentId);
          if (positions.length === 0) return false;
          if (dispatch) for (const pos of positions) tr.setNodeMarkup(pos, undefined, { ...tr.doc.nodeAt(pos)!.attrs, ...attrs });
          return true;
        },
    };
  },
});

/**
 * The picture at a page address as a PNG file. WebKit's addresses of pictures it pasted
 * itself cannot be fetched, but they can be drawn: the picture is redrawn on a canvas.
 */
async function pictureFile(src: string): Promise<File> {
  try {
    const blob = await (await fetch(src)).blob();
    return new File([blob], "image", { type: blob.type });
  } catch {
    const img = new Image();
    img.src = src;
    await img.decode();
    const canvas = document.createElement("canvas");
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    canvas.getContext("2d")!.drawImage(img, 0, 0);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
    if (!blob) throw new Error("the pasted picture could not be read");
    return new File([blob], "image.png", { type: "image/png" });
  }
}

/** An extension whose one plugin takes images from the editor's events with the given props. */
function imageHandler(name: string, props: (editor: Editor, options: ImageInsertionOptions) => EditorProps) {
  return Extension.create<ImageInsertionOptions>({
    name,
    addOptions() {
      return { upload: null, documentId: () => null };
    },
    addProseMirrorPlugins() {
      return [new Plugin({ key: new PluginKey(name), props: props(this.editor, this.options) })];
    },
  });
}

export const DocumentImagePasteHandler = imageHandler("kestroDocumentImagePasteHandler", (editor, options) => ({
  // A picture the browser pasted by itself is read back and uploaded like any other.
  transformPastedHTML(html) {
    const ctx = context(editor, options);
    const src = ctx ? browserPastedPicture(html) : null;
    if (!ctx || !src) return html;
    void pictureFile(src)
      .then((file) => {
        if (isAcceptedImage(file) && !editor.isDestroyed) return insertImageFile(ctx, file, "paste");
      })
      .catch((error: unknown) => console.error(`${LOG} upload failed`, error));
    return "";
  },
  handlePaste(_view, event) {
    const data = event.clipboardData;
    const ctx = context(editor, options);
    if (!data || !ctx || isInternalPaste(event)) return false;
    const file = firstAcceptedFile(clipboardFiles(data));
    if (!file || !clipboardImageWins(data.getData("text/html"), data.getData("text/plain"))) return false;
    event.preventDefault();
    void insertImageFile(ctx, file, "paste");
    return true;
  },
}));

export const DocumentImageDropHandler = imageHandler("kestroDocumentImageDropHandler", (editor, options) => ({
  handleDrop(view, event, _slice, moved) {
    const ctx = context(editor, options);
    if (moved || !ctx || !event.dataTransfer) return false;
    const file = firstAcceptedFile(Array.from(event.dataTransfer.files ?? []));
    if (!file) return false;
    event.preventDefault();
    const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
    if (at) view.dispatch(view.state.tr.setSelection(Selection.near(view.state.doc.resolve(at.pos))));
    void insertImageFile(ctx, file, "drop");
    return true;
  },
}));
