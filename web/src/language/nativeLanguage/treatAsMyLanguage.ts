// "Treat as my language": the writer says the words before the caret are in their
// native language. The trigger only marks an empty transaction; the bilingual
// autocomplete reads the meta and acts on it.
import type { Editor } from "@tiptap/core";

export const TREAT_AS_MY_LANGUAGE_META = "kestroTreatAsMyLanguage";

export function treatAsMyLanguage(editor: Editor | null): boolean {
  if (!editor || editor.isDestroyed || !editor.isEditable) return false;
  editor.view.dispatch(editor.state.tr.setMeta(TREAT_AS_MY_LANGUAGE_META, true).setMeta("addToHistory", false));
  return true;
}
