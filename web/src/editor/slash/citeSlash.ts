// "/cite" then Enter opens the citation picker in place of splitting the line, even
// when the slash menu was closed. "/cite" glued to a word stays text.
import { Extension } from "@tiptap/core";
import { openCitationPicker } from "../citations/citationPickerStore.ts";

const CITE = /(^|\s)\/cite$/;

export const CiteSlash = Extension.create({
  name: "citeSlash",
  // Before the slash menu's Enter and the ordinary line split.
  priority: 200,
  addKeyboardShortcuts() {
    return {
      Enter: () => {
        const { state, view } = this.editor;
        const { selection } = state;
        if (!view.editable || !selection.empty || !selection.$from.parent.isTextblock || selection.$from.parent.type.spec.code) return false;
        const before = selection.$from.parent.textBetween(0, selection.$from.parentOffset, "\n", "\n");
        if (!CITE.test(before)) return false;
        view.dispatch(state.tr.delete(selection.from - "/cite".length, selection.from));
        openCitationPicker();
        return true;
      },
    };
  },
});
