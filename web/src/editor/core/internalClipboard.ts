// Copies made in the editor carry the app's own clipboard type, so a paste of them
// counts as internal for the authorship record; any other paste is external.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { INTERNAL_CLIPBOARD_TYPE } from "./transactionMeta.ts";

export const InternalClipboard = Extension.create({
  name: "kestroInternalClipboard",
  addProseMirrorPlugins() {
    // ProseMirror's own copy handler clears the clipboard data before filling it, so
    // the marker is added by a listener registered after it on the same element.
    const mark = (event: Event) => (event as ClipboardEvent).clipboardData?.setData(INTERNAL_CLIPBOARD_TYPE, "1");
    return [
      new Plugin({
        key: new PluginKey("kestroInternalClipboard"),
        view(view) {
          view.dom.addEventListener("copy", mark);
          view.dom.addEventListener("cut", mark);
          return {
            destroy() {
              view.dom.removeEventListener("copy", mark);
              view.dom.removeEventListener("cut", mark);
            },
          };
        },
      }),
    ];
  },
});

export function isInternalPaste(event: ClipboardEvent): boolean {
  return !!event.clipboardData && Array.from(event.clipboardData.types).includes(INTERNAL_CLIPBOARD_TYPE);
}
