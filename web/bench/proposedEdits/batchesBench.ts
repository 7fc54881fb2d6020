// The page side of the Chromium benchmark: a real editor on a 50,000-word document.
// Every measurement forces style and layout after the change, so "show" and "accept"
// include the browser's work up to the next paint, not only the script.
import { Editor } from "@tiptap/core";
import type { EditorState } from "@tiptap/pm/state";
import { createEditorExtensions } from "../../src/editor/schema/index.ts";
import { kestroCowriterDiff } from "../../src/editor/proposedEdits/cowriterDiff.ts";
import { anchorBatch, getShownCowriterEdits } from "../../src/editor/proposedEdits/cowriterDiffPlugin.ts";
import { markdownSegments } from "../../src/editor/proposedEdits/markdownProjection.ts";
import { buildBatch, buildDocumentHtml } from "./fixtures.ts";
// The editor's own styles, so layout costs what it costs in the app.
import "../../src/editor/editor.css";

const { html, words } = buildDocumentHtml();
const host = document.getElementById("editor")!;
const editor = new Editor({
  element: host,
  extensions: createEditorExtensions({ extra: [kestroCowriterDiff] }),
  content: html,
  editorProps: { attributes: { class: "kestro-prose" } },
});
const original: EditorState = editor.state;
let cycle = 0;

function settle(): void {
  void host.getBoundingClientRect();
  void host.offsetHeight;
}

declare global {
  interface Window {
    kestroBatchBench: {
      words: number;
      projection(): number;
      typing(keys: number, withBatch: boolean): number[];
      batchCycle(): { anchorAndShow: number; anchorOnly: number; showScript: number; acceptAll: number; pending: number; widgets: number };
    };
  }
}

window.kestroBatchBench = {
  words,
  projection() {
    const start = performance.now();
    // indexOf makes the engine flatten the text, which every later search needs.
    markdownSegments(editor.state.doc).text.indexOf("\u0000");
    return performance.now() - start;
  },
  typing(keys, withBatch) {
    if (withBatch) editor.commands.addCowriterEditBatch(buildBatch(editor, `typing_${cycle++}`));
    settle();
    // Type in the middle of the document, away from the edits' own words.
    const target = editor.state.doc.resolve(Math.floor(editor.state.doc.content.size / 2));
    let pos = target.parent.isTextblock ? target.pos : target.pos + 1;
    const times: number[] = [];
    for (let i = 0; i < keys; i++) {
      const start = performance.now();
      editor.view.dispatch(editor.state.tr.insertText("x", pos));
      settle();
      times.push(performance.now() - start);
      pos++;
    }
    editor.view.updateState(original);
    settle();
    return times;
  },
  batchCycle() {
    const batch = buildBatch(editor, `bench_${cycle++}`);
    const anchorStart = performance.now();
    anchorBatch(editor.state.doc, batch);
    const anchorOnly = performance.now() - anchorStart;
    settle();
    const start = performance.now();
    editor.commands.addCowriterEditBatch(batch);
    const scripted = performance.now();
    settle();
    const shown = performance.now();
    const pending = getShownCowriterEdits(editor.state).filter((edit) => edit.status === "pending").length;
    const widgets = host.querySelectorAll(".cw-added").length;
    const acceptStart = performance.now();
    editor.commands.acceptAllCowriterEdits();
    settle();
    const accepted = performance.now();
    editor.view.updateState(original);
    settle();
    return { anchorAndShow: shown - start, anchorOnly, showScript: scripted - start, acceptAll: accepted - acceptStart, pending, widgets };
  },
};
