// What onboarding asks of an open document: tell the server the editor is ready
// (once per document view), and open the tool panel a marketing hand-off left for
// this document, consuming its record.
import { useEffect } from "react";
import type { Editor } from "@tiptap/core";
import { takeHandoffPanel } from "./handoff.ts";
import { reportEditorReady } from "./onboardingApi.ts";

/** Selects the text of the first text block that holds any, so the paraphrase panel has it. */
function selectFirstText(editor: Editor): boolean {
  let range: { from: number; to: number } | null = null;
  editor.state.doc.descendants((node, pos) => {
    if (range) return false;
    if (node.isTextblock && node.textContent.trim() !== "") {
      range = { from: pos + 1, to: pos + 1 + node.content.size };
      return false;
    }
    return true;
  });
  if (!range) return false;
  const { from, to } = range;
  editor.commands.setTextSelection({ from, to });
  return true;
}

export function useOnboardingDocument(documentId: string, editor: Editor | null, loaded: boolean): void {
  useEffect(() => {
    if (!loaded) return;
    const frame = requestAnimationFrame(() => reportEditorReady());
    return () => cancelAnimationFrame(frame);
  }, [documentId, loaded]);

  useEffect(() => {
    if (!loaded || !editor) return;
    const panel = takeHandoffPanel(documentId);
    if (!panel) return;
    // The interface store comes with the signed-in layout; importing it here would put it in the entry chunk.
    void import("../core/ui/uiStore.ts").then(({ uiStore }) => uiStore.getState().setRightPanel(panel));
    if (panel !== "paraphrase") return;
    // The document's text arrives with the load; select once it is in the editor.
    let tries = 0;
    const timer = setInterval(() => {
      // The editor turns editable once it holds the document (not the loading text).
      if (editor.isDestroyed || (editor.isEditable && selectFirstText(editor)) || ++tries > 50) clearInterval(timer);
    }, 100);
    return () => clearInterval(timer);
  }, [documentId, editor, loaded]);
}
