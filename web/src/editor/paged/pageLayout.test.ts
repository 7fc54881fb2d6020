import { afterEach, describe, expect, it } from "vitest";
import type { Editor } from "@tiptap/core";
import { undoDepth } from "@tiptap/pm/history";
import { createContentEditor } from "../testContentEditor.ts";
import { pageBreakIndexes, pageLayoutKey, readPageLayout, setPageMode } from "./pageLayout.ts";
import { effectiveViewMode } from "./usePagedView.ts";
import { applyContentWithoutHistory } from "../core/loadContent.ts";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

describe("page breaks", () => {
  it.each([
    ["everything fits", [300, 300, 300], []],
    ["the block that overflows starts the next page", [500, 400, 100], [2]],
    ["a block taller than a page stands alone", [100, 2000, 100], [1, 2]],
    ["a tall first block gets no empty page before it", [2000, 100], [1]],
    ["exactly full", [931, 1], [1]],
  ])("%s", (_name, heights, breaks) => {
    expect(pageBreakIndexes(heights, 931)).toEqual(breaks);
  });
});

describe("page layout state", () => {
  it("draws numbered gaps in paged view, moves them with edits, and keeps breaks out of undo", () => {
    editor = createContentEditor("<p>one</p><p>two</p><p>three</p>");
    const e = editor;
    e.view.dispatch(setPageMode(e.state.tr, "paged"));
    const starts: number[] = [];
    e.state.doc.forEach((_n, offset) => starts.push(offset));
    e.view.dispatch(e.state.tr.setMeta(pageLayoutKey, { breaks: [starts[2]!] }).setMeta("addToHistory", false));
    expect(readPageLayout(e.state)).toMatchObject({ mode: "paged", pageCount: 2 });
    expect([...e.view.dom.querySelectorAll(".kestro-page-gap-number")].map((n) => n.textContent)).toEqual(["1"]);
    expect(undoDepth(e.state)).toBe(0);

    e.commands.insertContentAt(1, "new ");
    expect(pageLayoutKey.getState(e.state)!.breaks).toEqual([starts[2]! + 4]);

    e.view.dispatch(setPageMode(e.state.tr, "continuous"));
    expect(readPageLayout(e.state).pageCount).toBe(1);
    expect(e.view.dom.querySelector(".kestro-page-gap")).toBeNull();
  });

  it("stays paged when a document is loaded into the editor", () => {
    editor = createContentEditor("<p>one</p>");
    (editor.storage as unknown as { pageLayout: { mode: string } }).pageLayout.mode = "paged";
    editor.view.dispatch(setPageMode(editor.state.tr, "paged"));
    applyContentWithoutHistory(editor, "<p>another document</p>");
    expect(readPageLayout(editor.state).mode).toBe("paged");
  });

  it.each([
    ["paged, module on, wide window", "paged", "on", 1200, "paged"],
    ["paged on a narrow window", "paged", "on", 900, "continuous"],
    ["paged with the module off", "paged", "off", 1200, "continuous"],
    ["continuous", "continuous", "on", 1200, "continuous"],
  ] as const)("view mode: %s", (_name, stored, flag, width, mode) => {
    expect(effectiveViewMode(stored, flag, width)).toBe(mode);
  });
});
