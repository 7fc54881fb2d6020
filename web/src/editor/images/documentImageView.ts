// How a document image looks while editing: the picture and its caption (typed in place),
// corner handles to resize a stored image, and a remove button on an upload that failed.
import { Extension } from "@tiptap/core";
import { NodeSelection, Plugin, PluginKey, TextSelection } from "@tiptap/pm/state";
import type { Node as PMNode } from "@tiptap/pm/model";
import type { EditorView, NodeView } from "@tiptap/pm/view";
import { t } from "../../core/i18n/t.ts";
import type { DocumentImageAttrs } from "../schema/nodes/documentImage.ts";
import { clampImageWidth, heightForWidth } from "./imageRules.ts";
import { captionText } from "./captionRules.ts";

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
    this.caption.className = "kestro-document-image__caption";
    this.caption.spellcheck = true;
    this.caption.setAttribute("role", "textbox");
    this.wireCaption();
    this.frame = document.createElement("span");
    this.frame.className = "kestro-document-image__frame";
    this.frame.append(this.img);
    this.dom.append(this.frame, this.caption);
    this.render();
    liveViews(view).add(this);
  }

  destroy(): void {
    liveViews(this.view).delete(this);
  }

  /** A change between read-only and editable redraws no node, so the caption is told. */
  editableChanged(): void {
    this.renderCaption();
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
    this.renderCaption();
    for (const el of this.extras) el.remove();
    this.extras = [];
    if (a.uploadState === "ready") this.extras.push(this.handle("sw"), this.handle("se"));
    if (a.uploadState === "failed") this.extras.push(this.removeButton());
    this.frame.append(...this.extras);
  }

  /** The caption is its own little text field; the document only keeps its plain text. */
  private renderCaption(): void {
    const text = this.attrs.caption ?? "";
    const editable = this.view.editable && this.attrs.uploadState !== "failed";
    // While the writer types, the node follows the field: rewriting the field would move the caret.
    if (document.activeElement !== this.caption && this.caption.textContent !== text) this.caption.textContent = text;
    setEditable(this.caption, editable);
    this.caption.setAttribute("data-placeholder", t("editor.image.caption_placeholder"));
    this.caption.setAttribute("aria-label", t("editor.image.caption_label"));
    this.caption.hidden = !text && !editable;
  }

  private wireCaption(): void {
    const c = this.caption;
    let before = "";
    c.addEventListener("focus", () => {
      before = this.attrs.caption ?? "";
    });
    c.addEventListener("beforeinput", (e) => {
      if (!this.view.editable) return e.preventDefault();
      // One line only: Enter finishes the caption instead of breaking it.
      if (e.inputType === "insertParagraph" || e.inputType === "insertLineBreak") e.preventDefault();
    });
    c.addEventListener("input", () => {
      const raw = c.textContent ?? "";
      const text = captionText(raw);
      // Rewriting the field moves the caret, so only when a break or the length limit forces it.
      if (text !== raw.replace(/\u00a0/g, " ")) {
        c.textContent = text;
        placeCaretAtEnd(c);
      }
      this.commitCaption(text);
    });
    c.addEventListener("paste", (e) => {
      // Only words: markup or line breaks from elsewhere have no place in a caption.
      e.preventDefault();
      if (!this.view.editable) return;
      const pasted = e.clipboardData?.getData("text/plain") ?? "";
      document.execCommand("insertText", false, pasted.replace(/\s+/g, " "));
    });
    c.addEventListener("keydown", (e) => {
      if (e.key === "Enter" && !e.isComposing) {
        e.preventDefault();
        this.leaveCaption("after");
      } else if (e.key === "Escape") {
        e.preventDefault();
        c.textContent = before;
        this.commitCaption(before);
        this.leaveCaption("image");
      }
    });
    c.addEventListener("blur", () => {
      const text = captionText(c.textContent ?? "", true);
      if (c.textContent !== text) c.textContent = text;
      this.commitCaption(text);
    });
  }

  private commitCaption(text: string): void {
    const pos = this.getPos();
    if (pos === undefined || !this.view.editable || (this.attrs.caption ?? "") === text) return;
    this.view.dispatch(this.view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, caption: text }));
  }

  /** Back to the text: a line after the image (Enter) or onto the image itself (Escape). */
  private leaveCaption(where: "after" | "image"): void {
    const pos = this.getPos();
    this.caption.blur();
    this.view.focus();
    if (pos === undefined) return;
    const { state } = this.view;
    const tr = state.tr;
    if (where === "image") tr.setSelection(NodeSelection.create(state.doc, pos));
    else {
      const after = pos + this.node.nodeSize;
      const next = state.doc.resolve(after).nodeAfter;
      // Like Enter at the end of a line: a fresh line, unless an empty one already waits there.
      if (next?.isTextblock && next.content.size === 0) tr.setSelection(TextSelection.create(state.doc, after + 1));
      else {
        const paragraph = state.schema.nodes.paragraph;
        if (!paragraph) return;
        tr.insert(after, paragraph.create()).setSelection(TextSelection.create(tr.doc, after + 1));
      }
    }
    this.view.dispatch(tr.scrollIntoView());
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
    return (
      (event.target as HTMLElement | null)?.closest?.(
        ".kestro-document-image__handle, .kestro-document-image__remove, .kestro-document-image__caption",
      ) != null
    );
  }

  ignoreMutation(): boolean {
    return true;
  }
}

const viewsByEditor = new WeakMap<EditorView, Set<DocumentImageNodeView>>();
function liveViews(view: EditorView): Set<DocumentImageNodeView> {
  let set = viewsByEditor.get(view);
  if (!set) viewsByEditor.set(view, (set = new Set()));
  return set;
}

/** "plaintext-only" keeps pasted or dropped formatting out where the engine knows it. */
function setEditable(el: HTMLElement, on: boolean): void {
  if (!on) {
    if (el.isContentEditable) el.contentEditable = "false";
    return;
  }
  if (el.isContentEditable) return;
  try {
    el.contentEditable = "plaintext-only";
  } catch {
    el.contentEditable = "true";
  }
}

function placeCaretAtEnd(el: HTMLElement): void {
  const sel = el.ownerDocument.getSelection();
  if (!sel) return;
  const range = el.ownerDocument.createRange();
  range.selectNodeContents(el);
  range.collapse(false);
  sel.removeAllRanges();
  sel.addRange(range);
}

export const DocumentImageView = Extension.create({
  name: "documentImageView",
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey("documentImageView"),
        view: (editorView) => {
          let editable = editorView.editable;
          return {
            update: (v) => {
              if (v.editable === editable) return;
              editable = v.editable;
              for (const nodeView of liveViews(v)) nodeView.editableChanged();
            },
          };
        },
        props: {
          nodeViews: {
            documentImage: (node, view, getPos) => new DocumentImageNodeView(node, view, getPos),
          },
        },
      }),
    ];
  },
});
