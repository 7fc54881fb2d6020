// A small mark above the caret that says suggestions are on, pulsing while one is being
// asked for. Drawn as one fixed-position element beside the editor, so it never enters
// the document, and placed again whenever the caret, the scroll or the sizes change.
import type { EditorView } from "@tiptap/pm/view";

const SIZE = 12;
const BLOCKS = "p, li, blockquote, h1, h2, h3, h4, h5, h6, pre";

export interface Placement {
  left: number;
  top: number;
}

/**
 * Where the mark goes for a caret and its line, in viewport pixels: centred above the
 * line, or beside the caret when there is no room above it inside the editor's surface.
 * Null when the caret is outside the surface.
 */
export function placeMark(caret: { left: number; top: number; bottom: number }, lineTop: number, surface: DOMRect | { top: number; bottom: number; left: number; right: number }): Placement | null {
  if (caret.bottom < surface.top || caret.top > surface.bottom || caret.left < surface.left || caret.left > surface.right) return null;
  if (lineTop - 20 < surface.top) {
    return { left: Math.min(caret.left + 8, surface.right - 14), top: Math.max(lineTop + 2, surface.top + 2) };
  }
  return { left: caret.left - SIZE / 2, top: lineTop - 6 - SIZE };
}

function lineTopOf(view: EditorView, caretTop: number): number {
  const { node } = view.domAtPos(view.state.selection.head);
  const element = node instanceof Element ? node : node.parentElement;
  const block = element?.closest(BLOCKS);
  if (!block || !view.dom.contains(block)) return caretTop;
  // On a later line of a wrapped block the mark goes above the block, not over the line before.
  const blockTop = block.getBoundingClientRect().top;
  return caretTop > blockTop + 4 ? blockTop : caretTop;
}

export interface CaretIndicator {
  setGenerating(on: boolean): void;
  update(): void;
  destroy(): void;
}

export function caretIndicator(view: EditorView, enabled: () => boolean): CaretIndicator {
  const mark = document.createElement("div");
  mark.className = "kestro-ac-caret";
  mark.setAttribute("aria-hidden", "true");
  mark.hidden = true;
  document.body.append(mark);

  let frame = 0;
  const place = () => {
    frame = 0;
    if (view.isDestroyed || !enabled() || !view.editable || !view.hasFocus()) {
      mark.hidden = true;
      return;
    }
    const caret = view.coordsAtPos(view.state.selection.head);
    const spot = placeMark(caret, lineTopOf(view, caret.top), view.dom.getBoundingClientRect());
    mark.hidden = spot === null;
    if (spot) {
      mark.style.left = `${Math.round(spot.left)}px`;
      mark.style.top = `${Math.round(spot.top)}px`;
    }
  };
  const update = () => {
    if (frame === 0) frame = requestAnimationFrame(place);
  };
  const resize = typeof ResizeObserver === "function" ? new ResizeObserver(update) : null;
  resize?.observe(view.dom);
  window.addEventListener("scroll", update, true);
  window.addEventListener("resize", update);
  view.dom.addEventListener("focus", update);
  view.dom.addEventListener("blur", update);
  update();
  return {
    setGenerating(on) {
      mark.toggleAttribute("data-generating", on);
    },
    update,
    destroy() {
      if (frame !== 0) cancelAnimationFrame(frame);
      resize?.disconnect();
      window.removeEventListener("scroll", update, true);
      window.removeEventListener("resize", update);
      view.dom.removeEventListener("focus", update);
      view.dom.removeEventListener("blur", update);
      mark.remove();
    },
  };
}
