// The page side of the review benchmark: a real editor on a 50,000-word document with
// suggesting mode and the proposed-edit engine, the review bar mounted over it and the
// suggestion count following the document, as the workspace runs them. Keys come from
// the browser (run.mjs types them); each is timed from its event to the next painted frame.
import { nextPaint } from "../nextPaint.ts";
import { Editor } from "@tiptap/core";
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { createEditorExtensions } from "../../src/editor/schema/index.ts";
import { kestroCowriterDiff } from "../../src/editor/proposedEdits/cowriterDiff.ts";
import { getShownCowriterEdits } from "../../src/editor/proposedEdits/cowriterDiffPlugin.ts";
import { TrackChanges } from "../../src/editor/trackChanges/trackChanges.ts";
import { colorForUser, countSuggestions } from "../../src/editor/trackChanges/suggestionOps.ts";
import { followSuggestionCount } from "../../src/editor/trackChanges/suggestionCount.ts";
import { editorStore } from "../../src/editor/editorStore.ts";
import { uiStore } from "../../src/core/ui/uiStore.ts";
import { ReviewBar } from "../../src/assistant/review/ReviewBar.tsx";
import { buildBatch, buildDocumentHtml } from "../proposedEdits/fixtures.ts";
import "../../src/editor/editor.css";
import "../../src/editor/proposedEdits/cowriterDiff.css";

const { html, words } = buildDocumentHtml();

/** The same text with 200 suggestions spread over it: every 9th paragraph's first word, alternately inserted and deleted. */
function withSuggestions(source: string): string {
  let n = 0;
  return source.replace(/<p>Paragraph (\d+) notes/g, (whole, index: string) => {
    if (n >= 200 || Number(index) % 9 !== 3) return whole;
    n += 1;
    const kind = n % 2 === 0 ? "insertion" : "deletion";
    return `<p><span data-tc="${kind}" data-tc-id="tc-bench-${n}" data-tc-author="other" data-tc-author-name="other@kestro.test">Paragraph</span> ${index} notes`;
  });
}

const DOCUMENT_ID = "bench";
let editor: Editor | null = null;
let stopCount: (() => void) | null = null;
const barRoot = createRoot(document.getElementById("bar")!);
const latencies: number[] = [];


function onKeyDown(event: KeyboardEvent) {
  const start = event.timeStamp;
  void nextPaint().then((end) => latencies.push(end - start));
}

type Case = "suggesting" | "batch" | "plain";

async function open(which: Case): Promise<{ suggestions: number; pendingEdits: number }> {
  stopCount?.();
  barRoot.render(null);
  editor?.destroy();
  const element = document.getElementById("editor")!;
  element.innerHTML = "";
  editor = new Editor({
    element,
    extensions: createEditorExtensions({ extra: [kestroCowriterDiff, TrackChanges] }),
    content: which === "suggesting" ? withSuggestions(html) : html,
    editorProps: { attributes: { class: "kestro-prose" } },
  });
  editorStore.getState().setDocumentContext(DOCUMENT_ID);
  editorStore.getState().setEditorInstance(editor);
  uiStore.getState().setActiveSurface({ kind: "document", documentId: DOCUMENT_ID });
  const suggesting = which === "suggesting";
  editorStore.getState().setSuggestingMode(suggesting);
  editor.commands.setSuggestingUser({ id: "writer", name: "writer@kestro.test", color: colorForUser("writer") });
  editor.commands.setSuggesting(suggesting);
  stopCount = followSuggestionCount(editor);
  if (which === "batch") editor.commands.addCowriterEditBatch(buildBatch(editor, "bench_batch"));
  barRoot.render(createElement(ReviewBar, { editor, documentId: DOCUMENT_ID }));
  await nextPaint();
  // Type in the middle of the document, away from the edits and suggestions.
  const middle = editor.state.doc.resolve(Math.floor(editor.state.doc.content.size / 2));
  editor.commands.focus(middle.parent.isTextblock ? middle.pos : middle.pos + 1);
  editor.view.dom.addEventListener("keydown", onKeyDown, true);
  latencies.length = 0;
  return {
    suggestions: countSuggestions(editor.state.doc),
    pendingEdits: getShownCowriterEdits(editor.state).filter((e) => e.status === "pending").length,
  };
}

/**
 * The editor's own work for one typed character, measured synchronously: the text
 * input (tracked in suggesting mode), its listeners, the DOM update and the layout it
 * forces. Key to paint adds the event's delivery and the wait for a frame.
 */
function work(n: number): number[] {
  const samples: number[] = [];
  const view = editor!.view;
  for (let i = 0; i < n; i++) {
    const start = performance.now();
    const { from, to } = view.state.selection;
    const handled = view.someProp("handleTextInput", (f) => f(view, from, to, "a", () => view.state.tr.insertText("a", from, to)));
    if (!handled) view.dispatch(view.state.tr.insertText("a", from, to));
    void view.dom.getBoundingClientRect().height;
    samples.push(performance.now() - start);
  }
  return samples;
}

declare global {
  interface Window {
    kestroReviewBench: {
      words: number;
      open: typeof open;
      latencies: () => number[];
      tracked: () => number;
      work: typeof work;
    };
  }
}

window.kestroReviewBench = {
  words,
  open,
  latencies: () => [...latencies],
  tracked: () => (editor ? countSuggestions(editor.state.doc) : 0),
  work,
};
