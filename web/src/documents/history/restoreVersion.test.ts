import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Editor } from "@tiptap/core";
import { QueryClient } from "@tanstack/react-query";
import { createEditorExtensions, PARSE_OPTIONS } from "../../editor/schema/index.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { DocumentEditorController } from "../../editor/core/documentEditorController.ts";
import { authStore } from "../../core/session/authStore.ts";
import { documentDetailKey, type DocumentRecord } from "../../core/documents/documentTypes.ts";
import { patchDocument, restoreVersion } from "../../core/documents/documentsApi.ts";
import { restoreDocumentVersion } from "./restoreVersion.ts";

vi.mock("../../core/documents/documentsApi.ts", () => ({ restoreVersion: vi.fn(), patchDocument: vi.fn() }));
const restoreCall = vi.mocked(restoreVersion);
const patchCall = vi.mocked(patchDocument);

const CURRENT = "<p>Current text</p>";
const RESTORED = "<p>Older text</p>";

function doc(content: string, revision: number, title = "Essay"): DocumentRecord {
  return {
    id: "d1", title, content, revision, createdAt: "2026-01-01T00:00:00Z", updatedAt: `2026-01-0${Math.min(revision, 9)}T00:00:00Z`,
    authorshipEnabled: false, isSample: false, brief: "", folderId: null, isFavorite: false, wordCount: 2,
  };
}

let editor: Editor;
let controller: DocumentEditorController;
let queryClient: QueryClient;

beforeEach(async () => {
  authStore.setState({ user: { id: "u1" } as never, accessToken: "token", isAuthenticated: true });
  queryClient = new QueryClient();
  queryClient.setQueryData(documentDetailKey("d1"), doc(CURRENT, 4));
  const element = document.createElement("div");
  document.body.appendChild(element);
  editor = new Editor({ element, extensions: createEditorExtensions(), content: "<p></p>", parseOptions: PARSE_OPTIONS });
  controller = new DocumentEditorController(editor, { queryClient, mayPlaceCaret: () => false });
  editorStore.getState().setDocumentContext("d1");
  editorStore.getState().setEditorInstance(editor);
  editorStore.getState().setDocumentMeta({ title: "Essay" });
  controller.load("d1", CURRENT);
  for (let i = 0; i < 5; i++) await Promise.resolve();
  restoreCall.mockReset();
  patchCall.mockReset();
});

afterEach(() => {
  controller.dispose();
  editor.destroy();
  editorStore.getState().setEditorInstance(null);
  editorStore.getState().setDocumentContext(null);
});

const deferred = <T,>() => {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
};

describe("restoring a version", () => {
  it("sends the cached revision, keeps the editor read-only meanwhile and then shows the restored text as saved", async () => {
    expect(editor.isEditable).toBe(true);
    const answer = deferred<DocumentRecord>();
    restoreCall.mockReturnValue(answer.promise);
    const done = restoreDocumentVersion(queryClient, "d1", "v1", "u1");
    expect(restoreCall).toHaveBeenCalledWith("d1", "v1", 4);
    expect(editor.isEditable).toBe(false);
    answer.resolve(doc(RESTORED, 5));
    await done;
    await Promise.resolve();
    const state = editorStore.getState();
    expect(editor.getHTML()).toBe(RESTORED);
    expect(state.persistedDocumentHtml).toBe(RESTORED);
    expect(state.isDirty).toBe(false);
    expect(editor.isEditable).toBe(true);
    expect(queryClient.getQueryData<DocumentRecord>(documentDetailKey("d1"))).toMatchObject({ content: RESTORED, revision: 5 });
  });

  it.each([
    ["no cached detail", () => queryClient.removeQueries({ queryKey: documentDetailKey("d1") }), "Document revision unavailable"],
    ["unsaved edits", () => editorStore.getState().setDirty(true), "Wait for the document to finish saving"],
    ["a save in flight", () => editorStore.getState().setSaving(true), "Wait for the document to finish saving"],
    ["a title not yet stored", () => editorStore.getState().setDocumentMeta({ title: "Essay, part two" }), "Wait for the document to finish saving"],
    [
      "a cached copy the editor does not show",
      () => queryClient.setQueryData(documentDetailKey("d1"), doc("<p>Elsewhere</p>", 4)),
      "Wait for the document to finish saving",
    ],
  ])("is refused before any request with %s", async (_name, arrange, message) => {
    arrange();
    await expect(restoreDocumentVersion(queryClient, "d1", "v1", "u1")).rejects.toThrow(message);
    expect(restoreCall).not.toHaveBeenCalled();
    expect(editor.getHTML()).toBe(CURRENT);
  });

  it("applies nothing when a newer copy reached the cache during the call", async () => {
    const answer = deferred<DocumentRecord>();
    restoreCall.mockReturnValue(answer.promise);
    const done = restoreDocumentVersion(queryClient, "d1", "v1", "u1");
    queryClient.setQueryData(documentDetailKey("d1"), doc(CURRENT, 9));
    answer.resolve(doc(RESTORED, 5));
    await expect(done).rejects.toThrow("Document changed during restore");
    expect(editor.getHTML()).toBe(CURRENT);
    expect(editor.isEditable).toBe(true);
  });

  it("releases the editor at once when the writer switches document, and applies nothing", async () => {
    const answer = deferred<DocumentRecord>();
    restoreCall.mockReturnValue(answer.promise);
    const done = restoreDocumentVersion(queryClient, "d1", "v1", "u1");
    expect(editor.isEditable).toBe(false);
    editorStore.getState().setDocumentContext("d2");
    expect(editor.isEditable).toBe(true);
    answer.resolve(doc(RESTORED, 5));
    await expect(done).rejects.toThrow("Document changed during restore");
    expect(editor.getHTML()).toBe(CURRENT);
  });

  it("stores the title of the restored text's first heading, so lists show it before the next edit", async () => {
    const titled = "<h1>Chapter one</h1><p>Older text</p>";
    restoreCall.mockResolvedValue(doc(titled, 5, "Essay"));
    patchCall.mockResolvedValue(doc(titled, 6, "Chapter one"));
    const invalidated = vi.spyOn(queryClient, "invalidateQueries");
    await restoreDocumentVersion(queryClient, "d1", "v1", "u1");
    expect(patchCall).toHaveBeenCalledWith("d1", { title: "Chapter one", expectedRevision: 5 });
    expect(editorStore.getState().documentTitle).toBe("Chapter one");
    expect(queryClient.getQueryData<DocumentRecord>(documentDetailKey("d1"))).toMatchObject({ title: "Chapter one", revision: 6 });
    expect(invalidated).toHaveBeenCalledWith({ queryKey: ["documents"] });

    // A refused title leaves the restore itself standing; the next save stores the title.
    restoreCall.mockResolvedValue(doc("<h1>Chapter two</h1>", 7, "Chapter one"));
    patchCall.mockRejectedValue(new Error("offline"));
    await expect(restoreDocumentVersion(queryClient, "d1", "v2", "u1")).resolves.toMatchObject({ revision: 7 });
    expect(editor.getHTML()).toBe("<h1>Chapter two</h1>");
  });

  it("sends no title when the restored text keeps the document's title", async () => {
    restoreCall.mockResolvedValue(doc(RESTORED, 5));
    await restoreDocumentVersion(queryClient, "d1", "v1", "u1");
    expect(patchCall).not.toHaveBeenCalled();
  });

  it("makes the editor editable again when the server refuses", async () => {
    restoreCall.mockRejectedValue(Object.assign(new Error("conflict"), { status: 409 }));
    await expect(restoreDocumentVersion(queryClient, "d1", "v1", "u1")).rejects.toThrow("conflict");
    expect(editor.isEditable).toBe(true);
    expect(editor.getHTML()).toBe(CURRENT);
  });
});
