import { afterEach, describe, expect, it } from "vitest";
import { Editor } from "@tiptap/core";
import { undo } from "@tiptap/pm/history";
import { createEditorExtensions } from "../schema/index.ts";
import { CommentAnchors, commentRanges, threadPositions } from "./commentAnchors.ts";
import { DEFAULT_FILTERS, pairThreads, passesFilters, sortThreads, type CommentThread, type ThreadSort } from "./threadList.ts";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function open(html: string): Editor {
  editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions({ extra: [CommentAnchors] }), content: html });
  return editor;
}

const at = (ed: Editor, text: string) => {
  let found = -1;
  ed.state.doc.descendants((node, pos) => {
    if (found < 0 && node.isText && node.text!.includes(text)) found = pos + node.text!.indexOf(text);
    return found < 0;
  });
  return found;
};

describe("comment anchors", () => {
  it("overlapping threads keep both marks on the shared text", () => {
    const ed = open("<p>one two three four</p>");
    expect(ed.commands.addCommentMark(at(ed, "one"), at(ed, "three") + 5, "a")).toBe(true);
    expect(ed.commands.addCommentMark(at(ed, "two"), at(ed, "four") + 4, "b")).toBe(true);
    expect(commentRanges(ed.state.doc).map((r) => [r.threadId, r.text])).toEqual([
      ["a", "one two three"],
      ["b", "two three four"],
    ]);
    expect(ed.commands.removeCommentMark("a")).toBe(true);
    expect(commentRanges(ed.state.doc).map((r) => [r.threadId, r.text])).toEqual([["b", "two three four"]]);
    expect(ed.commands.removeCommentMark("a")).toBe(false);
  });

  it("refuses an empty range", () => {
    const ed = open("<p>text</p>");
    expect(ed.commands.addCommentMark(3, 3, "a")).toBe(false);
  });

  it("undo after pinning a thread undoes the typing, not the pin", () => {
    const ed = open("<p>text</p>");
    ed.commands.insertContentAt(ed.state.doc.content.size - 1, " more");
    ed.commands.addCommentMark(1, 5, "a");
    undo(ed.state, ed.view.dispatch);
    expect(ed.state.doc.textContent).toBe("text");
    expect(commentRanges(ed.state.doc).map((r) => r.threadId)).toEqual(["a"]);
  });

  it("a thread whose text is all deleted has no position (orphaned)", () => {
    const ed = open("<p>keep gone</p>");
    ed.commands.addCommentMark(at(ed, "gone"), at(ed, "gone") + 4, "a");
    ed.commands.deleteRange({ from: at(ed, "gone"), to: at(ed, "gone") + 4 });
    expect(threadPositions(ed.state.doc).has("a")).toBe(false);
  });
});

const thread = (id: string, createdAt: string, status: "open" | "resolved" = "open", replies: string[] = []): CommentThread => ({
  id,
  documentId: "d",
  status,
  createdAt,
  comments: [{ id: `${id}-0`, body: "x", createdAt }, ...replies.map((r, i) => ({ id: `${id}-${i + 1}`, body: "r", createdAt: r }))],
});

describe("thread list", () => {
  // b starts earlier in the text than a, though made later; c has no text left.
  const threads = [
    thread("a", "2026-01-01T10:00:00Z", "open", ["2026-01-05T00:00:00Z"]),
    thread("b", "2026-01-02T10:00:00Z", "resolved"),
    thread("c", "2026-01-03T10:00:00Z"),
    thread("d", "not a time"),
  ];
  const positions = new Map([
    ["a", 40],
    ["b", 5],
    ["d", 40],
  ]);

  it.each<[ThreadSort, string[]]>([
    ["document", ["b", "a", "d", "c"]],
    ["newest", ["c", "b", "a", "d"]],
    ["oldest", ["d", "a", "b", "c"]],
    ["active", ["a", "c", "b", "d"]],
  ])("sorts by %s", (sort, order) => {
    expect(sortThreads(pairThreads(threads, positions), sort).map((i) => i.thread.id)).toEqual(order);
  });

  it.each([
    [{ ...DEFAULT_FILTERS }, ["a", "b", "c", "d"]],
    [{ ...DEFAULT_FILTERS, orphaned: false }, ["a", "b", "d"]],
    [{ ...DEFAULT_FILTERS, resolved: false }, ["a", "c", "d"]],
    [{ open: false, resolved: true, orphaned: false }, ["b"]],
  ])("filters %j", (filters, ids) => {
    expect(pairThreads(threads, positions).filter((i) => passesFilters(i, filters)).map((i) => i.thread.id)).toEqual(ids);
  });
});
