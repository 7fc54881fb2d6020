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

  it("resets the document's fields on a switch but keeps languages, tabs and the citation insert position", () => {
    s().setDocumentContext("a");
    s().setTargetTranslationLanguage("de");
    s().setCitationsActiveTab("bib");
    s().setDirty(true);
    s().setSelection("x", 3, 4);
    s().openCitationPicker({ q: 1 });
    s().setPlagiarismJob({ job: "a" }, { scannedTextHash: "h" });
    s().setDocumentContext("b");
    expect([s().isDirty, s().selectedText, s().citationPickerOpen, s().plagiarismJob]).toEqual([false, "", false, null]);
    expect([s().targetTranslationLanguage, s().citationsActiveTab, s().citationInsertPos]).toEqual(["de", "bib", 4]);
    s().setDocumentContext("a");
    expect(s().plagiarismJob).toEqual({ job: "a" });
  });

  it("keeps run snapshots only while the selection and document size still match", () => {
    s().setDocumentContext("a");
    s().requestTranslateRun({ from: 2, to: 8, docSize: 0 });
    expect(s().translateRunTick).toBe(1);
    s().setSelection("", 8, 8);
    expect(s().translateRunSourceSnapshot).toBeNull(); // no editor: the size cannot match
    s().requestParaphraseRun({ from: 2, to: 8, docSize: 0 });
    s().requestParaphraseRun();
    expect([s().paraphraseRunTick, s().paraphraseRunSourceSnapshot]).toEqual([2, { from: 2, to: 8, docSize: 0 }]);
  });

  it("keeps counters in range and remembers the view mode per document", () => {
    s().setDocumentContext("a");
    s().setPageCount(0);
    s().setPendingSuggestionsCount(-3);
    expect([s().pageCount, s().pendingSuggestionsCount]).toEqual([1, 0]);
    s().setViewMode("paged");
    expect([readViewMode("a"), readViewMode("other")]).toEqual(["paged", "paged"]);
    localStorage.setItem("kestro.viewMode.b", "continuous");
    s().setDocumentContext("b");
    expect(s().viewMode).toBe("continuous");
    localStorage.setItem("kestro.viewMode.c", "weird");
    localStorage.setItem("kestro.viewMode.default", "weird");
    expect(readViewMode("c")).toBe("continuous");
  });

  it("excludes a plagiarism match once and clears it when active; a new scan hash resets the matches", () => {
    s().setDocumentContext("a");
    s().setPlagiarismJob({ n: 1 }, { scannedTextHash: "h1" });
    s().setActivePlagiarismMatch("m1");
    s().excludePlagiarismMatch("m1");
    s().excludePlagiarismMatch("m1");
    expect([s().excludedPlagiarismMatchIds, s().activePlagiarismMatchId]).toEqual([["m1"], null]);
    s().setPlagiarismJob({ n: 2 }, { scannedTextHash: "h2" });
    expect(s().excludedPlagiarismMatchIds).toEqual([]);
  });
});
