import { describe, expect, it } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import type { Editor } from "@tiptap/core";
import { documentCache } from "./documentCache.ts";
import { documentDetailKey, type DocumentRecord } from "./documentTypes.ts";

const doc = (revision: number, content = `<p>r${revision}</p>`): DocumentRecord => ({
  id: "d", title: "t", content, revision, createdAt: "", updatedAt: "", authorshipEnabled: false, isSample: false,
  brief: "", folderId: null, isFavorite: false, wordCount: 0,
});

describe("documentCache", () => {
  it.each([
    [null, 4, true, null],
    [4, 5, true, 5],
    [4, 4, true, 4],
    [4, 3, false, 4],
  ])("with revision %s cached, merging %i answers %s and leaves revision %s", async (cached, incoming, answer, after) => {
    const qc = new QueryClient();
    if (cached !== null) qc.setQueryData(documentDetailKey("d"), doc(cached));
    await expect(documentCache.merge(qc, doc(incoming))).resolves.toBe(answer);
    expect(qc.getQueryData<DocumentRecord>(documentDetailKey("d"))?.revision ?? null).toBe(after);
  });

  it("drops the oldest own write of the same document on the fifth, never another document's", () => {
    const editor = {} as Editor;
    documentCache.recordOwnWrite(editor, "other", "o");
    const forgetFirst = documentCache.recordOwnWrite(editor, "d", "1");
    for (const html of ["2", "3", "4", "5"]) documentCache.recordOwnWrite(editor, "d", html);
    expect(["1", "2", "5"].map((h) => documentCache.isOwnWrite(editor, "d", h))).toEqual([false, true, true]);
    expect(documentCache.isOwnWrite(editor, "other", "o")).toBe(true);
    forgetFirst();
    expect(documentCache.isOwnWrite(editor, "d", "2")).toBe(true);
    const forgetSix = documentCache.recordOwnWrite(editor, "d", "6");
    forgetSix();
    expect(documentCache.isOwnWrite(editor, "d", "6")).toBe(false);
  });

  it("patches the cached content only when a copy exists", async () => {
    const qc = new QueryClient();
    await documentCache.patchContent(qc, "d", "<p>x</p>");
    expect(qc.getQueryData(documentDetailKey("d"))).toBeUndefined();
    qc.setQueryData(documentDetailKey("d"), doc(2));
    await documentCache.patchContent(qc, "d", "<p>x</p>");
    expect(qc.getQueryData<DocumentRecord>(documentDetailKey("d"))).toMatchObject({ content: "<p>x</p>", revision: 2 });
  });
});
