import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Editor } from "@tiptap/core";
import { QueryClient } from "@tanstack/react-query";
import { createEditorExtensions, PARSE_OPTIONS } from "../schema/index.ts";
import { editorStore } from "../editorStore.ts";
import { editorEventBus } from "../editorEventBus.ts";
import { documentCache } from "../../core/documents/documentCache.ts";
import { documentDetailKey, type DocumentRecord } from "../../core/documents/documentTypes.ts";
import { DocumentEditorController } from "./documentEditorController.ts";
import { SelectionTracker } from "./selectionTracker.ts";
import { AUTHORSHIP_SUPPRESS } from "./transactionMeta.ts";

const flush = () => new Promise<void>((r) => queueMicrotask(r));

let editor: Editor;
let controller: DocumentEditorController;
let queryClient: QueryClient;
let element: HTMLElement;

function serverDoc(content: string, revision: number, extra: Partial<DocumentRecord> = {}): DocumentRecord {
  return {
    id: "d1", title: "T", content, revision, createdAt: "2026-01-01T00:00:00Z", updatedAt: `2026-01-0${revision}T00:00:00Z`,
    authorshipEnabled: false, isSample: false, brief: "", folderId: null, isFavorite: false, wordCount: 0, ...extra,
  };
}

async function open(html: string, options: { caret?: boolean } = {}) {
  editorStore.getState().setDocumentContext("d1");
  editorStore.getState().setEditorInstance(editor);
  controller.load("d1", html);
  await flush();
  if (options.caret === false) editor.view.dom.blur();
}

function type(text: string) {
  editor.commands.insertContent(text);
}

beforeEach(() => {
  element = document.createElement("div");
  document.body.appendChild(element);
  editor = new Editor({
    element,
    extensions: createEditorExtensions({ extra: [SelectionTracker] }),
    content: "<p>Start writing…</p>",
    parseOptions: PARSE_OPTIONS,
  });
  queryClient = new QueryClient();
  controller = new DocumentEditorController(editor, { queryClient });
});

afterEach(() => {
  controller.dispose();
  editor.destroy();
  element.remove();
  editorStore.getState().setDocumentContext(null);
  vi.useRealTimers();
});

describe("loading a document", () => {
  it("shows the stored HTML clean, with counts, and undo right after opening does nothing", async () => {
    const html = "<h1>My paper</h1><p>One two three.</p>";
    await open(html);
    const s = editorStore.getState();
    expect(editor.getHTML()).toBe(html);
    expect([s.isDirty, s.persistedDocumentHtml, s.content]).toEqual([false, html, html]);
    expect([s.wordCount, s.readingTimeMin]).toEqual([5, 1]);
    expect(editor.isEditable).toBe(true);
    editor.commands.undo();
    expect(editor.getHTML()).toBe(html);
  });

  it("carries the suppress meta, stays out of undo and emits no update", async () => {
    const metas: unknown[] = [];
    const updates = vi.fn();
    editor.on("transaction", ({ transaction }) => metas.push(transaction.getMeta(AUTHORSHIP_SUPPRESS)));
    editor.on("update", updates);
    await open("<p>stored</p>");
    expect(metas[0]).toBe(true);
    expect(updates).not.toHaveBeenCalled();
  });

  it("does not bring the previous document back with undo after a switch", async () => {
    await open("<p>first</p>");
    type("typed ");
    expect(editorStore.getState().isDirty).toBe(true);
    editorStore.getState().setDocumentContext("d2");
    editorStore.getState().setEditorInstance(editor);
    controller.load("d2", "<p>second</p>");
    await flush();
    editor.commands.undo();
    editor.commands.undo();
    expect(editor.getHTML()).toBe("<p>second</p>");
  });

  it("changes nothing and stays clean when the same HTML arrives again", async () => {
    await open("<p>same</p>");
    const before = editor.state.doc;
    controller.load("d1", "<p>same</p>");
    expect(editor.state.doc).toBe(before);
    expect(editorStore.getState().isDirty).toBe(false);
  });
});

describe("server copies", () => {
  it("does not apply a server copy while the writer types in the editor", async () => {
    await open("<p>mine</p>");
    editor.commands.focus("end");
    // jsdom has no focus for contenteditable elements; Chromium runs this for real end to end.
    vi.spyOn(editor, "isFocused", "get").mockReturnValue(true);
    controller.load("d1", "<p>from the server</p>");
    expect(editor.getHTML()).toBe("<p>mine</p>");
  });

  it("does not apply a server copy over unsaved text", async () => {
    await open("<p>mine</p>", { caret: false });
    editor.commands.insertContentAt(1, "x");
    editor.view.dom.blur();
    controller.load("d1", "<p>from the server</p>");
    expect(editor.getHTML()).toBe("<p>xmine</p>");
  });

  it("replaces clean, unfocused text and updates all four counts", async () => {
    await open("<p>one</p>", { caret: false });
    expect(editor.isFocused).toBe(false);
    controller.load("d1", "<p>one two three four</p>");
    await flush();
    const s = editorStore.getState();
    expect(editor.getHTML()).toBe("<p>one two three four</p>");
    expect([s.isDirty, s.persistedDocumentHtml, s.wordCount, s.charCount, s.readingTimeMin]).toEqual([
      false, "<p>one two three four</p>", 4, 18, 1,
    ]);
    editor.commands.undo();
    expect(editor.getHTML()).toBe("<p>one two three four</p>");
  });
});

describe("following the writer's edits", () => {
  it("marks the document dirty exactly while its HTML differs from the stored one", async () => {
    await open("<p>abc</p>");
    type("x");
    expect(editorStore.getState().isDirty).toBe(true);
    editor.commands.undo();
    expect(editorStore.getState().isDirty).toBe(false);
    // Typing the same text again is dirty; deleting it back is clean again.
    type("y");
    editor.commands.deleteRange({ from: editor.state.selection.from - 1, to: editor.state.selection.from });
    expect(editorStore.getState().isDirty).toBe(false);
  });

  it("compares with stored HTML that another path set, reading it once", async () => {
    await open("<p>abc</p>");
    type("x");
    const saved = editor.getHTML();
    editorStore.getState().setPersistedDocumentHtml(saved);
    type("y");
    expect(editorStore.getState().isDirty).toBe(true);
    editor.commands.deleteRange({ from: editor.state.selection.from - 1, to: editor.state.selection.from });
    expect(editorStore.getState().isDirty).toBe(false);
  });

  it("brings the store's content up to the editor's HTML shortly after typing pauses", async () => {
    await open("<p>abc</p>");
    vi.useFakeTimers();
    type("x");
    vi.advanceTimersByTime(250);
    expect(editorStore.getState().content).toBe(editor.getHTML());
    expect(controller.session.lastSeenHtml).toBe(editor.getHTML());
  });

  it("clears a save error on the next edit", async () => {
    await open("<p>abc</p>");
    editorStore.getState().setSaveError("boom");
    type("x");
    expect(editorStore.getState().saveError).toBeNull();
  });

  it("counts words 300 ms after the last edit", async () => {
    await open("<p>one</p>");
    vi.useFakeTimers();
    editor.commands.setTextSelection(4);
    type(" two three");
    expect(editorStore.getState().wordCount).toBe(1);
    vi.advanceTimersByTime(299);
    expect(editorStore.getState().wordCount).toBe(1);
    vi.advanceTimersByTime(1);
    expect(editorStore.getState().wordCount).toBe(3);
  });

  it.each([
    ["trims spaces", "  My paper  ", "My paper"],
    ["cuts 300 characters to 255", "a".repeat(300), "a".repeat(255)],
    ["cuts 300 emoji to 255 code points, never half a pair", "😀".repeat(300), "😀".repeat(255)],
    ["keeps accents", "Título con acentos", "Título con acentos"],
  ])("title rule: %s", async (_case, heading, title) => {
    await open("<h1>Old</h1><p>body</p>");
    editor.commands.setTextSelection({ from: 1, to: 4 });
    editor.commands.insertContent(heading);
    expect(editorStore.getState().documentTitle).toBe(title);
    expect(controller.session.pendingTitle).toBe(title);
  });

  it("keeps the last title when the heading goes away or is blank", async () => {
    await open("<h1>Kept</h1><p>body</p>");
    await flush();
    expect(editorStore.getState().documentTitle).toBe("Kept");
    editor.commands.setNode("paragraph");
    expect(editorStore.getState().documentTitle).toBe("Kept");
    editor.commands.setContent("<h1>  </h1><p>x</p>");
    expect(editorStore.getState().documentTitle).toBe("Kept");
  });

  it("publishes the selection with blocks joined by a line break", async () => {
    await open("<p>ab</p><p>cd</p>");
    const seen: unknown[] = [];
    const off = editorEventBus.onSelectionChange((e) => seen.push(e));
    editor.commands.setTextSelection({ from: 2, to: 7 });
    off();
    expect(seen).toEqual([{ from: 2, to: 7, text: "b\ncd", empty: false }]);
    expect(editorStore.getState().selectedText).toBe("b\ncd");
  });
});

describe("remote documents", () => {
  it("replaces the open document without history, marks it clean and updates the cached copy", async () => {
    queryClient.setQueryData(documentDetailKey("d1"), serverDoc("<p>v1</p>", 1));
    await open("<p>v1</p>");
    type("local ");
    editorEventBus.emitApplyRemoteDocument({ documentId: "d1", html: "<p>restored</p>", title: "R", updatedAt: "2026-02-02T00:00:00Z" });
    await flush();
    const s = editorStore.getState();
    expect([editor.getHTML(), s.isDirty, s.documentTitle, s.lastSavedAt]).toEqual(["<p>restored</p>", false, "R", "2026-02-02T00:00:00Z"]);
    expect(queryClient.getQueryData<DocumentRecord>(documentDetailKey("d1"))?.content).toBe("<p>restored</p>");
    editor.commands.undo();
    expect(editor.getHTML()).toBe("<p>restored</p>");
    expect(editor.isEditable).toBe(true);
  });

  it("ignores a remote document of another id", async () => {
    await open("<p>v1</p>");
    editorEventBus.emitApplyRemoteDocument({ documentId: "other", html: "<p>x</p>", title: "X", updatedAt: null });
    expect(editor.getHTML()).toBe("<p>v1</p>");
  });
});

describe("known revision", () => {
  it("rises with cached copies of the editor's own content and never falls", async () => {
    queryClient.setQueryData(documentDetailKey("d1"), serverDoc("<p>v1</p>", 3));
    await open("<p>v1</p>");
    expect(documentCache.getKnownRevision(editor, "d1", null)).toBe(3);
    // A foreign copy (someone else's text) does not count.
    queryClient.setQueryData(documentDetailKey("d1"), serverDoc("<p>theirs</p>", 7));
    expect(documentCache.getKnownRevision(editor, "d1", null)).toBe(3);
    // The editor's own pending write does.
    type("mine ");
    const html = editor.getHTML();
    documentCache.recordOwnWrite(editor, "d1", html);
    queryClient.setQueryData(documentDetailKey("d1"), serverDoc(html, 8));
    expect(documentCache.getKnownRevision(editor, "d1", null)).toBe(8);
    queryClient.setQueryData(documentDetailKey("d1"), serverDoc(html, 5));
    expect(documentCache.getKnownRevision(editor, "d1", null)).toBe(8);
    controller.dispose();
    expect(documentCache.getKnownRevision(editor, "d1", null)).toBeNull();
  });
});
