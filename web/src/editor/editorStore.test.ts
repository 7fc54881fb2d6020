import { beforeEach, describe, expect, it } from "vitest";
import { editorStore, readViewMode } from "./editorStore.ts";

const s = () => editorStore.getState();

beforeEach(() => {
  localStorage.clear();
  s().setDocumentContext(null);
});

describe("editorStore", () => {
  it.each([
    [0, 0],
    [1, 1],
    [200, 1],
    [201, 2],
    [50000, 250],
  ])("gives %i words a reading time of %i minutes", (words, minutes) => {
    s().setCounts(words, words * 5, 0);
    expect(s().readingTimeMin).toBe(minutes);
  });

  it("resets the document's fields on a switch but keeps the translation target", () => {
    s().setDocumentContext("a");
    s().setTargetTranslationLanguage("de");
    s().setDirty(true);
    s().setSelection("x", 3, 4);
    s().setCounts(12, 60, 8);
    s().setDocumentContext("b");
    expect([s().isDirty, s().selectedText, s().selectionEmpty, s().wordCount]).toEqual([false, "", true, 0]);
    expect(s().targetTranslationLanguage).toBe("de");
  });

  it("remembers the view mode per document", () => {
    s().setDocumentContext("a");
    s().setViewMode("paged");
    expect([readViewMode("a"), readViewMode("other")]).toEqual(["paged", "paged"]);
    localStorage.setItem("kestro.viewMode.b", "continuous");
    s().setDocumentContext("b");
    expect(s().viewMode).toBe("continuous");
    localStorage.setItem("kestro.viewMode.c", "weird");
    localStorage.setItem("kestro.viewMode.default", "weird");
    expect(readViewMode("c")).toBe("continuous");
  });
});
