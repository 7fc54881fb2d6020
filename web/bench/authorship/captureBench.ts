// The page side of the authorship benchmark: a real editor on a 10,000-word document
// with the capture extension feeding the real recorder (its uploads only counted).
import { Editor } from "@tiptap/core";
import { createEditorExtensions } from "../../src/editor/schema/index.ts";
import { authorshipEventCapture, defaultDetectAiSource, eventsOfTransaction, type CapturedEvent } from "../../src/editor/authorship/eventCapture.ts";
import { AuthorshipRecorder } from "../../src/editor/authorship/recorder.ts";
import { generateDocument } from "../generatedDocument.ts";
import "../../src/editor/editor.css";

const uploads: number[] = [];
let sent = 0;
const recorder = new AuthorshipRecorder(
  {
    post: async (events) => {
      uploads.push(performance.now());
      sent += events.length;
    },
    sendOnUnload: () => true,
    newId: () => crypto.randomUUID(),
    now: () => Date.now(),
    random: Math.random,
    sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (h) => clearTimeout(h as number),
    warn: () => undefined,
    surfaceVersion: "bench",
  },
  () => ({ enabled: true, documentId: "bench-document", sessionId: "bench-session" }),
);

const host = document.getElementById("editor")!;
const html = generateDocument(10_000);
const editor = new Editor({
  element: host,
  extensions: createEditorExtensions({
    extra: [authorshipEventCapture.configure({ onEvent: (e: CapturedEvent) => recorder.onEvent(e), sessionId: () => "bench-session" })],
  }),
  content: html,
  editorProps: { attributes: { class: "kestro-prose" } },
});

function endOfText(): number {
  return editor.state.doc.content.size - 2;
}

declare global {
  interface Window {
    kestroCaptureBench: {
      words: number;
      /** The capture's own work per typed character (events made and queued), ms; each sample averages 50 keys (the clock is coarse). */
      capture(samples: number): number[];
      /** A whole keystroke's dispatch with the capture on, ms. */
      dispatch(keys: number): number[];
      /** Types one character every `intervalMs` for `seconds`; the upload times (ms since start). */
      writer(seconds: number, intervalMs: number): Promise<{ uploads: number[]; keys: number; events: number }>;
    };
  }
}

window.kestroCaptureBench = {
  words: html.split(/\s+/).length,
  capture(samples) {
    const times: number[] = [];
    for (let i = 0; i < samples; i++) {
      const transactions = [];
      for (let k = 0; k < 50; k++) {
        const tr = editor.state.tr.insertText("x", endOfText());
        transactions.push(tr);
        editor.view.updateState(editor.state.apply(tr));
      }
      const start = performance.now();
      for (const tr of transactions) {
        for (const event of eventsOfTransaction(tr, { sessionId: "bench-session", detectAiSource: defaultDetectAiSource, pasteSeen: null })) recorder.onEvent(event);
      }
      times.push((performance.now() - start) / transactions.length);
    }
    return times;
  },
  dispatch(keys) {
    const times: number[] = [];
    for (let i = 0; i < keys; i++) {
      const start = performance.now();
      editor.view.dispatch(editor.state.tr.insertText("y", endOfText()));
      times.push(performance.now() - start);
    }
    return times;
  },
  async writer(seconds, intervalMs) {
    await recorder.flush();
    uploads.length = 0;
    sent = 0;
    const start = performance.now();
    let keys = 0;
    while (performance.now() - start < seconds * 1000) {
      editor.view.dispatch(editor.state.tr.insertText(keys % 6 === 5 ? " " : "w", endOfText()));
      keys++;
      await new Promise((r) => setTimeout(r, intervalMs));
    }
    return { uploads: uploads.map((t) => t - start), keys, events: sent };
  },
};
