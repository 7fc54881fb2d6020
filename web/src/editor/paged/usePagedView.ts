// The editing surface's view mode: the paged view applies only when the page-view module
// is on and the window is wider than 980 px; otherwise the editor lays out continuously
// (a stored "paged" choice is switched back when the module is off). Switching keeps
// the writer's reading position.
import { useEffect, useState } from "react";
import type { Editor } from "@tiptap/core";
import { useModuleFlags } from "../../core/flags/hooks.ts";
import { editorStore, useEditorStore, type ViewMode } from "../editorStore.ts";
import { pageLayoutKey, readPageLayout, setPageMode } from "./pageLayout.ts";

export const PAGED_MIN_WIDTH = 980;

export function effectiveViewMode(stored: ViewMode, flag: string, windowWidth: number): ViewMode {
  return stored === "paged" && flag === "on" && windowWidth > PAGED_MIN_WIDTH ? "paged" : "continuous";
}

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => (typeof window === "undefined" ? 1200 : window.innerWidth));
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return width;
}

/** The document position at the surface's top-left corner, 8 px inside. */
function positionAtTop(editor: Editor, surface: HTMLElement | null): number | null {
  if (!surface) return null;
  const rect = surface.getBoundingClientRect();
  const top = Math.max(rect.top, 0) + 8;
  return editor.view.posAtCoords({ left: rect.left + 8, top })?.pos ?? null;
}

export function usePagedView(editor: Editor | null, surface: () => HTMLElement | null, active: boolean): ViewMode {
  const flags = useModuleFlags();
  const stored = useEditorStore((s) => s.viewMode);
  const width = useWindowWidth();
  const mode = effectiveViewMode(stored, flags.page_view, width);

  useEffect(() => {
    if (flags.page_view !== "on" && editorStore.getState().viewMode === "paged") editorStore.getState().setViewMode("continuous");
  }, [flags.page_view]);

  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    (editor.storage as unknown as { pageLayout: { mode: ViewMode } }).pageLayout.mode = mode;
    if (readPageLayout(editor.state).mode === mode) return;
    const keep = positionAtTop(editor, surface());
    editor.view.dispatch(setPageMode(editor.state.tr, mode));
    if (keep === null) return;
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        if (editor.isDestroyed) return;
        try {
          const dom = editor.view.domAtPos(Math.min(keep, editor.state.doc.content.size));
          const el = dom.node instanceof HTMLElement ? dom.node : dom.node.parentElement;
          el?.scrollIntoView({ block: "start" });
        } catch {
          // The position is gone; the view stays where it is.
        }
      }),
    );
  }, [editor, mode, surface]);

  // The store's page count follows the layout after every transaction.
  useEffect(() => {
    if (!editor || !active) return;
    const publish = () => {
      if (editor.isDestroyed || editorStore.getState().editorInstance !== editor) return;
      const count = pageLayoutKey.getState(editor.state) ? readPageLayout(editor.state).pageCount : 1;
      if (editorStore.getState().pageCount !== count) editorStore.getState().setPageCount(count);
    };
    publish();
    editor.on("transaction", publish);
    return () => void editor.off("transaction", publish);
  }, [editor, active]);

  return mode;
}
