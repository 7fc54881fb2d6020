// Rows grow and shrink by dragging their bottom edge; a double-click there gives the
// row its natural height back.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";

export const ROW_GRAB_ZONE = 6;
export const MIN_ROW_HEIGHT = 28;

function rowAt(view: EditorView, event: MouseEvent): HTMLTableRowElement | null {
  const row = (event.target as HTMLElement | null)?.closest?.("tr");
  if (!row || !view.dom.contains(row)) return null;
  const rect = row.getBoundingClientRect();
  return event.clientY >= rect.bottom - ROW_GRAB_ZONE && event.clientY <= rect.bottom + 1 ? (row as HTMLTableRowElement) : null;
}

function rowPos(view: EditorView, row: HTMLTableRowElement): number | null {
  const cell = row.cells[0];
  if (!cell) return null;
  const inside = view.posAtDOM(cell, 0);
  const $pos = view.state.doc.resolve(inside);
  for (let d = $pos.depth; d > 0; d--) if ($pos.node(d).type.name === "tableRow") return $pos.before(d);
  return null;
}

function setRowHeight(view: EditorView, row: HTMLTableRowElement, height: number | null): void {
  const pos = rowPos(view, row);
  if (pos === null) return;
  view.dispatch(view.state.tr.setNodeAttribute(pos, "rowheight", height));
}

export const TableRowResize = Extension.create({
  name: "kestroTableRowResize",
  addProseMirrorPlugins() {
    let marked: HTMLElement | null = null;
    const mark = (row: HTMLElement | null) => {
      if (marked === row) return;
      marked?.classList.remove("kestro-row-resize-target");
      row?.classList.add("kestro-row-resize-target");
      marked = row;
    };
    return [
      new Plugin({
        key: new PluginKey("kestroTableRowResize"),
        props: {
          handleDOMEvents: {
            mousemove(view, event) {
              if (!view.dom.classList.contains("kestro-row-resizing")) mark(view.editable ? rowAt(view, event) : null);
              return false;
            },
            mouseleave() {
              mark(null);
              return false;
            },
            mousedown(view, event) {
              const row = view.editable && event.button === 0 ? rowAt(view, event) : null;
              if (!row) return false;
              event.preventDefault();
              const top = row.getBoundingClientRect().top;
              let height = row.getBoundingClientRect().height;
              view.dom.classList.add("kestro-row-resizing");
              const move = (e: MouseEvent) => {
                height = Math.max(MIN_ROW_HEIGHT, Math.round(e.clientY - top));
                row.style.height = `${height}px`;
              };
              const up = () => {
                window.removeEventListener("mousemove", move);
                window.removeEventListener("mouseup", up);
                view.dom.classList.remove("kestro-row-resizing");
                setRowHeight(view, row, height);
              };
              window.addEventListener("mousemove", move);
              window.addEventListener("mouseup", up);
              return true;
            },
            dblclick(view, event) {
              const row = view.editable ? rowAt(view, event) : null;
              if (!row) return false;
              event.preventDefault();
              setRowHeight(view, row, null);
              return true;
            },
          },
        },
      }),
    ];
  },
});
