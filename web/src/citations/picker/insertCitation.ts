// Putting a chosen citation into the text: after the picker has closed, at the place the
// writer asked for, before a sentence's closing punctuation, with a space when needed.
import { t } from "../../core/i18n/t.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { reportChecklistAction } from "../../core/onboarding/checklistReport.ts";
import { citationPickerStore, citationPlacement, closeCitationPicker } from "../../editor/citations/index.ts";
import { invalidateCitations, type Citation } from "../citationsApi.ts";
import { sameContext, type PickerSession } from "./pickerSession.ts";

export function insertChosenCitation(session: PickerSession, citation: Citation, verified: boolean): void {
  const insertPos = citationPickerStore.getState().citationInsertPos;
  closeCitationPicker();
  setTimeout(() => {
    if (!sameContext(session) || !session.editor || !session.documentId) {
      if (!session.editor || session.editor.isDestroyed) addNotification({ type: "error", title: t("citation.insert_no_editor") });
      return;
    }
    const editor = session.editor;
    const rendered = citation.inTextCitation ?? citation.inTextNarrative ?? "";
    const size = editor.state.doc.content.size;
    const at = insertPos !== null ? Math.max(1, Math.min(insertPos, size)) : editor.state.selection.from;
    const place = citationPlacement(editor.state.doc, at, citation.citationFormat, rendered);
    const node = { type: "citation", attrs: { citationId: citation.id, format: citation.citationFormat, rendered, form: "parenthetical" } };
    editor
      .chain()
      .focus()
      .insertContentAt(place.pos, place.space ? [{ type: "text", text: " " }, node] : node)
      .run();
    invalidateCitations(session.documentId);
    addNotification({ type: "success", title: t("citation.inserted_title") });
    void reportChecklistAction({ action: "citation_inserted", documentId: session.documentId, verified });
  }, 0);
}
