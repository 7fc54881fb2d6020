// The chrome around one document's editing surface: the formatting toolbar above, the
// find bar and the outline button over it, the status bar below, the selection menu on
// right click, and the editor's shortcuts while the document is on screen.
import { Suspense, type MouseEvent, type ReactNode } from "react";
import { useStore } from "zustand";
import type { Editor } from "@tiptap/core";
import { Selection } from "@tiptap/pm/state";
import { useWorkspacePane } from "../workspace/paneContext.ts";
import { FormattingToolbar } from "./FormattingToolbar.tsx";
import { FindBar } from "./FindBar.tsx";
import { OutlineButton } from "./Outline.tsx";
import { SelectionMenu } from "./SelectionMenu.tsx";
import { StatusBar } from "./StatusBar.tsx";
import { useEditorShortcuts } from "./useEditorShortcuts.ts";
import { chromeSlots } from "./chromeSlots.ts";
import "./chrome.css";

/**
 * A press on the empty page below the last line puts the caret at the end of the text,
 * as on paper; presses on the text, controls or beside it keep their own meaning.
 */
export function focusEndOnPressBelowText(editor: Editor | null, event: MouseEvent<HTMLElement>): void {
  if (!editor || editor.isDestroyed || !editor.isEditable || event.button !== 0) return;
  const target = event.target instanceof Element ? event.target : null;
  if (!target || target.closest(".ProseMirror, button, a, input, textarea, select, [role='dialog'], [contenteditable='false']")) return;
  const prose = editor.view.dom.getBoundingClientRect();
  if (event.clientY <= prose.bottom || event.clientX < prose.left || event.clientX > prose.right) return;
  event.preventDefault();
  // Selection first, then focus, both at once: keys typed right after the press land at the end.
  editor.view.dispatch(editor.state.tr.setSelection(Selection.atEnd(editor.state.doc)).scrollIntoView());
  editor.view.focus();
}

export function DocumentChrome({
  editor,
  documentId,
  ready,
  children,
}: {
  editor: Editor | null;
  documentId: string;
  ready: boolean;
  children: ReactNode;
}) {
  const { shown } = useWorkspacePane();
  const surfaceItems = useStore(chromeSlots, (s) => s.surfaceItems);
  useEditorShortcuts(editor, shown && ready);
  return (
    <>
      {editor && ready ? <FormattingToolbar editor={editor} /> : <div className="kc-toolbar kc-toolbar--empty" />}
      <div className="kc-body">
        <FindBar editor={editor} />
        <SelectionMenu editor={editor}>
          <div className="kd-document__scroll" data-scroll-container="true" onMouseDown={(event) => ready && focusEndOnPressBelowText(editor, event)}>
            {children}
          </div>
        </SelectionMenu>
        {ready ? <OutlineButton editor={editor} /> : null}
        {ready && editor
          ? surfaceItems.map(({ id, Component }) => (
              <Suspense key={`${id}:${documentId}`} fallback={null}>
                <Component editor={editor} documentId={documentId} />
              </Suspense>
            ))
          : null}
      </div>
      {ready ? <StatusBar editor={editor} /> : null}
    </>
  );
}
