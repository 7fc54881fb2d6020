// Benchmark page: a real editor with the document controller, as the workspace runs
// it, over generated documents. Driven by run-editor-bench.mjs in Chromium; the
// desktop writer bench loads it with "?open=<words>" in a bare WebKitGTK window and
// types into it through XTest, timed by the app's benchmark probe.
import { nextPaint } from "./nextPaint.ts";
import { Editor } from "@tiptap/core";
import { QueryClient } from "@tanstack/react-query";
import { createEditorExtensions, PARSE_OPTIONS, parseDocumentHtml, serializeDocumentHtml } from "../src/editor/schema/index.ts";
import { storedDocuments } from "../src/editor/schema/fixtures/storedDocuments.ts";
import { DocumentEditorController } from "../src/editor/core/documentEditorController.ts";
import { SelectionTracker } from "../src/editor/core/selectionTracker.ts";
import { editorStore } from "../src/editor/editorStore.ts";
import { AutosaveController, type AutosaveDeps } from "../src/editor/autosave/autosaveController.ts";
import type { DocumentRecord } from "../src/core/documents/documentTypes.ts";
import { createUnsavedJournal } from "../src/editor/autosave/unsavedJournal.ts";
import "../src/editor/editor.css";
import { generateDocument, withCitations } from "./generatedDocument.ts";
import { CitationClusters } from "../src/editor/citations/citationClusters.ts";
import { BibliographyView } from "../src/editor/citations/bibliographyView.ts";
import { syncBibliography } from "../src/citations/documentSync.ts";
import "../src/citations/citations.css";
import "../src/app/bench/writerBenchProbe.ts";
import { GrammarController, type GrammarDeps } from "../src/language/grammar/grammarController.ts";
import { readabilityStore, followReadability } from "../src/language/readability/readabilityStore.ts";
import { InlineTranslator } from "../src/language/translate/inlineTranslator.ts";

/** Words of the generated text that make about `bytes` bytes of stored HTML. */
function wordsForBytes(bytes: number): number {
  const sample = 10000;
  return Math.round((bytes / generateDocument(sample).length) * sample);
}

let editor: Editor | null = null;
let controller: DocumentEditorController | null = null;
let stopLanguageTools: (() => void) | null = null;
let stopTranslation: (() => void) | null = null;

/**
 * Inline translation as the workspace runs it for a Spanish writer of English: the
 * native-run scan after every change and the typed-word and sentence checks, with
 * answers given in the page after 30 ms.
 */
function startInlineTranslation(target: Editor): () => void {
  const translator = new InlineTranslator(target, {
    translate: (request) =>
      new Promise((resolve) => setTimeout(() => resolve({ detected_language: "es", request_type: request.request_type, variants: [{ text: "house", synonyms: [], register: "neutral" }] }), 30)),
    settings: () => ({ native: "es", target: "en", tooltips: true, typing: true, sentences: true, shiftHover: true, doubleClick: true, autoReplace: false, layerOn: true }),
    grammarActive: () => false,
    openInPanel: () => {},
  });
  return () => translator.dispose();
}

/**
 * The grammar checker and the readability analysis as the workspace runs them while the
 * Readability tab shows: scans after each pause (answered in the page after 30 ms, one
 * error every 25 words, so the highlight layer is full), and the full analysis too.
 */
function startLanguageTools(target: Editor): () => void {
  const deps: GrammarDeps = {
    queryClient: new QueryClient(),
    scan: (body) =>
      new Promise((resolve) =>
        setTimeout(() => {
          const matches = [...body.text.matchAll(/\S+/g)]
            .filter((_, i) => i % 25 === 0)
            .map((m) => ({ offset: m.index, length: m[0].length, rule: "BENCH", severity: "error", message: "m", replacements: ["x"], context: null }));
          resolve({ matches, stats: { errors: matches.length, warnings: 0, suggestions: 0 } });
        }, 30),
      ),
    canUse: () => true,
    refreshQuota: () => {},
    currentContext: () => ({ documentId: "bench", userId: "bench", language: "auto" }),
    save: async () => {},
    queueFixApplied: () => {},
    addIgnoredTerm: async () => {},
    onScanCompleted: () => {},
    now: () => Date.now(),
  };
  const grammar = new GrammarController(target, { documentId: "bench", userId: "bench", language: "auto" }, deps);
  readabilityStore.setState({ readers: 1 });
  const stopReadability = followReadability(target);
  return () => {
    grammar.dispose();
    stopReadability();
    readabilityStore.setState({ readers: 0 });
  };
}
let autosave: AutosaveController | null = null;
/** The real journal in the page's IndexedDB: writing it is part of typing's cost. */
const journal = createUnsavedJournal("kestro-bench-journal");

/**
 * The autosave as the workspace runs it, against a server in the page that stores
 * every save after 40 ms, so its periodic work (serialising, comparing, the local
 * journal) lands between the benchmark's keys as it does between a writer's.
 */
function benchAutosaveDeps(queryClient: QueryClient, initial: DocumentRecord): AutosaveDeps {
  let stored = initial;
  const later = <T,>(value: () => T) => new Promise<T>((resolve) => setTimeout(() => resolve(value()), 40));
  return {
    queryClient,
    patch: (_id, body) =>
      later(() => {
        stored = { ...stored, content: String(body.content), revision: stored.revision + 1, updatedAt: new Date().toISOString() };
        return stored;
      }),
    get: () => later(() => stored),
    saveConflictCopy: () => later(() => null),
    flush: () => Promise.resolve({ kind: "failed" }),
    journal,
    onSignOut: () => () => {},
    openGate: () => {},
    userId: () => "bench",
    hasAccessToken: () => true,
    isApiError: (e): e is never => false,
    toast: () => {},
    text: (key) => key,
    writeClipboard: async () => "unavailable",
    isOffline: () => false,
    gateWait: () => 0,
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (h) => clearTimeout(h as number),
    addWindowListener: () => () => {},
    isVisible: () => true,
    now: () => Date.now(),
  };
}


const latencies: number[] = [];

function onKeyDown(event: KeyboardEvent) {
  const start = event.timeStamp;
  void nextPaint().then((end) => latencies.push(end - start));
}

/**
 * Opens a generated document of `words` words. `bare`: the editor alone (true) or a
 * plain contenteditable element ("plain"). `paste`: open a one-line document and
 * paste the generated text into it, as a writer pasting a book, with the autosave on.
 */
async function open(
  words: number,
  bare: boolean | "plain" = false,
  paste = false,
  languageTools = false,
  inlineTranslation = false,
  citations = 0,
): Promise<{ openMs: number; words: number }> {
  stopLanguageTools?.();
  stopLanguageTools = null;
  stopTranslation?.();
  stopTranslation = null;
  autosave?.dispose();
  autosave = null;
  controller?.dispose();
  controller = null;
  editor?.destroy();
  const root = document.getElementById("root")!;
  root.innerHTML = "";
  const element = document.createElement("div");
  element.className = "kestro-editor-surface";
  root.appendChild(element);
  const cited = citations > 0 ? withCitations(generateDocument(words), citations) : null;
  const html = cited ? cited.html : generateDocument(words);
  const start = performance.now();
  editor = new Editor({
    element,
    // With citations, the citation views of the workspace: clusters and the bibliography.
    extensions: createEditorExtensions({ extra: cited ? [SelectionTracker, CitationClusters, BibliographyView] : [SelectionTracker] }),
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
    const queryClient = new QueryClient();
    controller = new DocumentEditorController(editor, { queryClient });
    editorStore.getState().setDocumentContext("bench");
    editorStore.getState().setEditorInstance(editor);
    const start = paste ? "<p>Pasted below.</p>" : html;
    const doc: DocumentRecord = {
      id: "bench", title: "Bench", content: start, revision: 1, createdAt: "2026-01-01T00:00:00Z", updatedAt: "2026-01-01T00:00:00Z",
      authorshipEnabled: false, isSample: false, brief: "", folderId: null, isFavorite: false, wordCount: 0,
    };
    queryClient.setQueryData(["documents", "detail", "bench"], doc);
    controller.load("bench", start);
    if (paste) {
      autosave = new AutosaveController(controller, benchAutosaveDeps(queryClient, doc));
      await Promise.resolve();
      editor.commands.focus("end");
      editor.view.pasteHTML(html);
      // The first save of the pasted text goes out 2 s later and takes its time: wait it out.
      await new Promise((r) => setTimeout(r, 2600));
    }
  }
  if (cited && editor) {
    // The bibliography sync compares the list after every change, as the citations area does.
    const list = { format: "APA7", references: cited.references, redacted: false };
    const target = editor;
    target.on("update", () => syncBibliography(target, list));
  }
  await Promise.resolve();
  const end = await nextPaint();
  if (languageTools && !bare) {
    stopLanguageTools = startLanguageTools(editor);
    // The first check and analysis of the whole text land before typing starts.
    await new Promise((r) => setTimeout(r, 2500));
  }
  if (inlineTranslation && !bare) stopTranslation = startInlineTranslation(editor);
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
      wordsForBytes: typeof wordsForBytes;
      dispatchCost: typeof dispatchCost;
      showFixtures: () => string;
      latencies: () => number[];
      fixturesRoundTrip: typeof fixturesRoundTrip;
      state: () => { isDirty: boolean; wordCount: number; grammarHighlights: number; grade: number };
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
  wordsForBytes,
  dispatchCost,
  showFixtures: () =>
    Object.values(storedDocuments)
      .map((html) => [html, serializeDocumentHtml(parseDocumentHtml(html))])
      .filter(([a, b]) => a !== b)
      .map(([a, b]) => `EXPECTED ${a}\nCHROMIUM ${b}`)
      .join("\n\n"),
  latencies: () => [...latencies],
  fixturesRoundTrip,
  state: () => ({
    isDirty: editorStore.getState().isDirty,
    wordCount: editorStore.getState().wordCount,
    grammarHighlights: editor ? editor.view.dom.querySelectorAll("[data-kestro-grammar-id]").length : 0,
    grade: editorStore.getState().readabilityGrade,
  }),
};

const autoOpen = Number(new URLSearchParams(location.search).get("open"));
if (autoOpen > 0) void open(autoOpen);
