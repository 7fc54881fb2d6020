// How a document image looks while editing: the picture and its caption, corner handles
// to resize a stored image, and a remove button on an upload that failed.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { EditorView, NodeView } from "@tiptap/pm/view";
import { t } from "../../core/i18n/t.ts";
import type { DocumentImageAttrs } from "../schema/nodes/documentImage.ts";
import { clampImageWidth, heightForWidth } from "./imageRules.ts";

class DocumentImageNodeView implements NodeView {
  dom: HTMLElement;
  private img: HTMLImageElement;
  private caption: HTMLElement;
  /** Hugs the picture, so the handles sit on its corners whatever its width. */
  private frame: HTMLElement;
  private extras: HTMLElement[] = [];

  constructor(
    private node: PMNode,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
  ) {
    this.dom = document.createElement("figure");
    this.dom.className = "kestro-document-image";
    this.dom.setAttribute("data-document-image", "");
    this.dom.contentEditable = "false";
    this.img = document.createElement("img");
    this.img.loading = "lazy";
    this.img.decoding = "async";
    this.img.draggable = false;
    this.caption = document.createElement("figcaption");
    this.frame = document.createElement("span");
    this.frame.className = "kestro-document-image__frame";
    this.frame.append(this.img);
    this.dom.append(this.frame, this.caption);
    this.render();
  }

  private get attrs(): DocumentImageAttrs {
    return this.node.attrs as DocumentImageAttrs;
  }

  private render(): void {
    const a = this.attrs;
    this.dom.setAttribute("data-upload-state", a.uploadState);
    if (a.attachmentId) this.dom.setAttribute("data-attachment-id", a.attachmentId);
    else this.dom.removeAttribute("data-attachment-id");
    if (a.src && this.img.getAttribute("src") !== a.src) this.img.src = a.src;
    this.img.alt = a.alt ?? "";
    if (a.width) this.img.style.width = `${a.width}px`;
    else this.img.style.removeProperty("width");
    this.caption.textContent = a.caption ?? "";
    this.caption.hidden = !a.caption;
    for (const el of this.extras) el.remove();
    this.extras = [];
    if (a.uploadState === "ready") this.extras.push(this.handle("sw"), this.handle("se"));
    if (a.uploadState === "failed") this.extras.push(this.removeButton());
    this.frame.append(...this.extras);
  }

  private removeButton(): HTMLElement {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "kestro-document-image__remove";
    button.textContent = "×";
    button.title = t("editor.image.remove");
    button.setAttribute("aria-label", t("editor.image.remove"));
    button.addEventListener("mousedown", (e) => e.preventDefault());
    button.addEventListener("click", (e) => {
      e.preventDefault();
      const pos = this.getPos();
      if (pos === undefined) return;
      this.view.dispatch(this.view.state.tr.delete(pos, pos + this.node.nodeSize));
    });
    return button;
  }

  private handle(corner: "sw" | "se"): HTMLElement {
    const handle = document.createElement("span");
    handle.className = `kestro-document-image__handle kestro-document-image__handle--${corner}`;
    handle.setAttribute("data-handle", corner);
    handle.addEventListener("pointerdown", (down) => {
      if (down.button !== 0 || !this.view.editable) return;
      down.preventDefault();
      down.stopPropagation();
      const startX = down.clientX;
      const startWidth = this.img.getBoundingClientRect().width;
      const figureWidth = this.dom.getBoundingClientRect().width;
      let width = startWidth;
      const move = (e: PointerEvent) => {
        const dx = corner === "se" ? e.clientX - startX : startX - e.clientX;
        width = clampImageWidth(startWidth + dx, figureWidth);
        this.img.style.width = `${width}px`;
      };
      const up = () => {
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", up);
        this.commitWidth(width);
      };
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", up);
    });
    return handle;
  }

  /** Sets the width the drag left, with a height from the stored (else natural) ratio. */
  commitWidth(width: number): void {
    const pos = this.getPos();
    if (pos === undefined) return;
    const a = this.attrs;
    const natural = this.img.naturalWidth > 0 ? { width: this.img.naturalWidth, height: this.img.naturalHeight } : null;
    const height = heightForWidth(width, { width: a.width, height: a.height }, natural);
    this.view.dispatch(this.view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, width, height }));
  }

  update(node: PMNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.render();
    return true;
  }

  selectNode(): void {
    this.dom.classList.add("ProseMirror-selectednode");
  }

  deselectNode(): void {
    this.dom.classList.remove("ProseMirror-selectednode");
  }

  stopEvent(event: Event): boolean {
    return (event.target as HTMLElement | null)?.closest?.(".kestro-document-image__handle, .kestro-document-image__remove") != null;
  }

  ignoreMutation(): boolean {
    return true;
  }
}

export const DocumentImageView = Extension.create({
  name: "documentImageView",
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey("documentImageView"),
        props: {
          nodeViews: {
            documentImage: (node, view, getPos) => new DocumentImageNodeView(node, view, getPos),
          },
        },
      }),
    ];
  },
});
