// How the bibliography block shows in the editor: its heading and its references with
// their small inline markup, built element by element (never as HTML). References
// masked for the reader's plan are hidden behind a notice and a blurred placeholder.
import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import type { NodeView } from "@tiptap/pm/view";
import { create } from "zustand";
import { t } from "../../core/i18n/t.ts";
import { isMaskedReference, numberedByStyle, parseReferenceMarkup, referenceText } from "../schema/nodes/referenceMarkup.ts";
import type { BibliographyAttrs } from "../schema/nodes/bibliography.ts";

/**
 * What the citations area knows of the open document's reference list: how many of its
 * entries are masked (null before the list is loaded), and what the notice's button does.
 */
export const bibliographyLockStore = create<{ documentId: string | null; maskedCount: number | null; onUpgrade: (() => void) | null }>()(() => ({
  documentId: null,
  maskedCount: null,
  onUpgrade: null,
}));

type Piece = ReturnType<typeof parseReferenceMarkup>[number];

/** A reference's markup as DOM nodes: only the kept tags become elements; everything else is text. */
export function appendReference(parent: HTMLElement, reference: string): void {
  const add = (into: HTMLElement, piece: Piece) => {
    if (typeof piece === "string") {
      into.append(piece);
      return;
    }
    const el = document.createElement(piece.tag);
    if (piece.tag === "span") el.style.fontVariant = "small-caps";
    for (const child of piece.children) add(el, child);
    into.append(el);
  };
  for (const piece of parseReferenceMarkup(reference)) add(parent, piece);
}

export const PLACEHOLDER_LINES = [
  "Author, A., & Author, B. (2024). Scholarly research and findings.",
  "Journal of research, 12(3), 120–135.",
  "doi:10.xxxx/research.reference",
];

/** The paywall's blurred stand-in entries: not selectable, hidden from assistive technology. */
export function placeholderList(count: number): HTMLElement {
  const list = document.createElement("ol");
  list.className = "kestro-bibliography__placeholder";
  list.setAttribute("aria-hidden", "true");
  for (let i = 0; i < count; i++) {
    const li = document.createElement("li");
    for (const line of PLACEHOLDER_LINES) {
      const div = document.createElement("div");
      div.textContent = line;
      li.append(div);
    }
    list.append(li);
  }
  return list;
}

function bibliographyView(initial: PMNode, documentId: () => string | null): NodeView {
  const dom = document.createElement("aside");
  dom.className = "kestro-bibliography";
  dom.contentEditable = "false";
  dom.setAttribute("data-kestro-bibliography", "true");
  let node = initial;

  const draw = () => {
    const a = node.attrs as BibliographyAttrs;
    const references = a.references ?? [];
    const lock = bibliographyLockStore.getState();
    const listKnown = lock.documentId === documentId() && lock.maskedCount !== null;
    const masked = listKnown ? lock.maskedCount! : references.filter(isMaskedReference).length;
    dom.setAttribute("data-cite-format", a.format);
    const heading = document.createElement("h2");
    heading.className = "kestro-bibliography__heading";
    heading.textContent = a.heading || "References";
    const list = document.createElement("ol");
    list.className = "kestro-bibliography__list";
    if (numberedByStyle(references.filter((r) => !isMaskedReference(r)).map(referenceText))) list.setAttribute("data-style-numbers", "");
    for (const reference of references) {
      if (isMaskedReference(reference)) continue;
      const li = document.createElement("li");
      li.className = "kestro-bibliography__item";
      appendReference(li, reference);
      list.append(li);
    }
    dom.replaceChildren(heading, list);
    if (masked > 0) {
      const notice = document.createElement("div");
      notice.className = "kestro-bibliography__locked";
      notice.setAttribute("data-bibliography-locked", String(masked));
      const title = document.createElement("strong");
      title.textContent = t("draft.sources.locked_title");
      const body = document.createElement("p");
      body.textContent = t("upgrade.modal.body.references");
      const button = document.createElement("button");
      button.type = "button";
      button.className = "kestro-bibliography__cta";
      button.textContent = t("draft.sources.locked_cta");
      const onUpgrade = lock.onUpgrade;
      if (onUpgrade) button.addEventListener("click", () => onUpgrade());
      else button.disabled = true;
      notice.append(title, body, button);
      dom.append(notice, placeholderList(masked));
    }
  };
  draw();
  const stop = bibliographyLockStore.subscribe(draw);
  return {
    dom,
    update(next) {
      if (next.type !== node.type) return false;
      node = next;
      draw();
      return true;
    },
    stopEvent: (event) => event.target instanceof HTMLButtonElement,
    ignoreMutation: () => true,
    destroy: stop,
  };
}

export const BibliographyView = Extension.create<{ documentId: () => string | null }>({
  name: "kestroBibliographyView",
  addOptions() {
    return { documentId: () => null };
  },
  addProseMirrorPlugins() {
    const documentId = this.options.documentId;
    return [
      new Plugin({
        key: new PluginKey("kestroBibliographyView"),
        props: { nodeViews: { bibliography: (node) => bibliographyView(node, documentId) } },
      }),
    ];
  },
});
