// Benchmark page: a real editor with the document controller, as the workspace runs
// it, over generated documents. Driven by run-editor-bench.mjs in Chromium; the
// desktop writer bench loads it with "?open=<words>" in a bare WebKitGTK window and
// types into it through XTest, timed by the app's benchmark probe.
import { Editor } from "@tiptap/core";
import { QueryClient } from "@tanstack/react-query";
import { createEditorExtensions, PARSE_OPTIONS, parseDocumentHtml, serializeDocumentHtml } from "../src/editor/schema/index.ts";
import { storedDocuments } from "../src/editor/schema/fixtures/storedDocuments.ts";
import { DocumentEditorController } from "../src/editor/core/documentEditorController.ts";
import { SelectionTracker } from "../src/editor/core/selectionTracker.ts";
import { editorStore } from "../src/editor/editorStore.ts";
import "../src/editor/editor.css";
import { generateDocument } from "./generatedDocument.ts";
import "../src/app/bench/writerBenchProbe.ts";

let editor: Editor | null = null;
let controller: DocumentEditorController | null = null;

function nextPaint(): Promise<number> {
  return new Promise((resolve) => {
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(null);
    });
  });
}

const latencies: number[] = [];

function onKeyDown(event: KeyboardEvent) {
  const start = event.timeStamp;
  void nextPaint().then((end) => latencies.push(end - start));
}

async function open(words: number, bare: boolean | "plain" = false): Promise<{ openMs: number; words: number }> {
  controller?.dispose();
  controller = null;
  editor?.destroy();
  const root = document.getElementById("root")!;
  root.innerHTML = "";
  const element = document.createElement("div");
  element.className = "kestro-editor-surface";
  root.appendChild(element);
  const html = generateDocument(words);
  const start = performance.now();
  editor = new Editor({
    element,
    extensions: createEditorExtensions({ extra: [SelectionTracker] }),
    content: "<p></p>",
    parseOptions: PARSE_OPTIONS,
    editable: false,
    editorProps: { attributes: { class: "kestro-prose" } },
  });
  if (bare === "plain") {
    // Floor of the measurement: a plain contenteditable element with the same text.
    editor.destroy();
    editor = null;
    element.contentEditable = "true";
    element.className = "kestro-prose";
    element.innerHTML = html;
    const end = await nextPaint();
    element.focus();
    const range = document.createRange();
    range.selectNodeContents(element.lastElementChild!);
    range.collapse(false);
    getSelection()!.removeAllRanges();
    getSelection()!.addRange(range);
    element.addEventListener("keydown", onKeyDown, true);
    latencies.length = 0;
    return { openMs: end - start, words };
  }
  if (bare) {
    editor.commands.setContent(html, { emitUpdate: false, parseOptions: PARSE_OPTIONS });
    editor.setEditable(true);
  } else {
    controller = new DocumentEditorController(editor, { queryClient: new QueryClient() });
    editorStore.getState().setDocumentContext("bench");
    editorStore.getState().setEditorInstance(editor);
    controller.load("bench", html);
  }
  await Promise.resolve();
  const end = await nextPaint();
  editor.commands.focus("end");
  editor.view.dom.addEventListener("keydown", onKeyDown, true);
  latencies.length = 0;
  return { openMs: end - start, words: editorStore.getState().wordCount };
}

function fixturesRoundTrip(): { total: number; identical: number; failures: string[] } {
  const failures: string[] = [];
  for (const [name, html] of Object.entries(storedDocuments)) {
    if (serializeDocumentHtml(parseDocumentHtml(html)) !== html) failures.push(name);
  }
  return { total: Object.keys(storedDocuments).length, identical: Object.keys(storedDocuments).length - failures.length, failures };
}

declare global {
  interface Window {
    kestroBench: {
      open: typeof open;
      dispatchCost: typeof dispatchCost;
      showFixtures: () => string;
      latencies: () => number[];
      fixturesRoundTrip: typeof fixturesRoundTrip;
      state: () => { isDirty: boolean; wordCount: number };
    };
  }
}

/**
 * The editor's own work for one typed character, measured synchronously: the
 * transaction, its listeners, the DOM update and the layout it forces. The key-to-paint
 * figure adds the browser's delivery of the event and the wait for a display frame.
 */
function dispatchCost(n: number): { samples: number[] } {
  const samples: number[] = [];
  for (let i = 0; i < n; i++) {
    const start = performance.now();
    editor!.commands.insertContent("a");
    void editor!.view.dom.getBoundingClientRect().height;
    samples.push(performance.now() - start);
  }
  return { samples };
}

window.kestroBench = {
  open,
  dispatchCost,
  showFixtures: () =>
    Object.values(storedDocuments)
      .map((html) => [html, serializeDocumentHtml(parseDocumentHtml(html))])
      .filter(([a, b]) => a !== b)
      .map(([a, b]) => `EXPECTED ${a}\nCHROMIUM ${b}`)
      .join("\n\n"),
  latencies: () => [...latencies],
  fixturesRoundTrip,
  state: () => ({ isDirty: editorStore.getState().isDirty, wordCount: editorStore.getState().wordCount }),
};

const autoOpen = Number(new URLSearchParams(location.search).get("open"));
if (autoOpen > 0) void open(autoOpen);
