import { afterEach, describe, expect, it } from "vitest";
import { Editor } from "@tiptap/core";
import { closeHistory } from "@tiptap/pm/history";
import { createEditorExtensions } from "../schema/index.ts";
import { authorshipEventCapture, type CapturedEvent } from "./eventCapture.ts";
import { AUTHORSHIP_META, authorshipMeta, INTERNAL_CLIPBOARD_TYPE } from "../core/transactionMeta.ts";

let editors: Editor[] = [];
afterEach(() => {
  for (const e of editors) e.destroy();
  editors = [];
});

function recordingEditor(html = "<p>Hello world</p>") {
  const events: CapturedEvent[] = [];
  const editor = new Editor({
    element: document.createElement("div"),
    extensions: createEditorExtensions({ extra: [authorshipEventCapture.configure({ onEvent: (e) => events.push(e), sessionId: () => "s1" })] }),
    content: html,
  });
  editors.push(editor);
  events.length = 0;
  return { editor, events };
}

/** A paste as the browser delivers it, with or without the app's own clipboard type. */
function paste(editor: Editor, text: string, internal: boolean) {
  const data = new DataTransfer();
  data.setData("text/plain", text);
  if (internal) data.setData(INTERNAL_CLIPBOARD_TYPE, "1");
  const event = new Event("paste", { bubbles: true, cancelable: true }) as ClipboardEvent;
  Object.defineProperty(event, "clipboardData", { value: data });
  editor.view.dom.dispatchEvent(event);
}

// jsdom has no DataTransfer; a small one with the calls the paste path makes.
class DataTransfer {
  private data = new Map<string, string>();
  get types() {
    return [...this.data.keys()];
  }
  setData(type: string, value: string) {
    this.data.set(type, value);
  }
  getData(type: string) {
    return this.data.get(type) ?? "";
  }
  get files() {
    return [];
  }
  get items() {
    return [];
  }
}

describe("what one change records", () => {
  it.each([
    {
      what: "typing one character",
      act: (e: Editor) => e.view.dispatch(e.state.tr.insertText("x", 6)),
      want: [{ type: "insert", source: "keyboard", content: "x", metadata: { sessionId: "s1", keystrokeCount: 1 } }],
    },
    {
      what: "deleting a selection",
      act: (e: Editor) => e.view.dispatch(e.state.tr.delete(1, 7)),
      want: [{ type: "delete", source: "keyboard", content: null, metadata: { sessionId: "s1" } }],
    },
    {
      what: "typing over a selection",
      act: (e: Editor) => e.view.dispatch(e.state.tr.insertText("Howdy", 1, 6)),
      want: [{ type: "replace", source: "keyboard", content: "Howdy", metadata: { sessionId: "s1", keystrokeCount: 5 } }],
    },
    {
      what: "a paraphrase applied by its tool",
      act: (e: Editor) => e.view.dispatch(e.state.tr.insertText("Hi", 1, 6).setMeta(AUTHORSHIP_META.paraphrase, true)),
      want: [{ type: "replace", source: "ai_paraphrase", content: "Hi", metadata: { sessionId: "s1", aiToolName: "ai_paraphrase" } }],
    },
    {
      what: "two AI metas: the first of the table wins",
      act: (e: Editor) =>
        e.view.dispatch(e.state.tr.insertText("!", 12).setMeta(authorshipMeta("grammar"), true).setMeta(authorshipMeta("cowriter"), true)),
      want: [{ type: "insert", source: "ai_cowriter", content: "!", metadata: { sessionId: "s1", aiToolName: "ai_cowriter" } }],
    },
    {
      what: "a tool's external paste meta",
      act: (e: Editor) => e.view.dispatch(e.state.tr.insertText("pasted", 12).setMeta(AUTHORSHIP_META.externalPaste, true)),
      want: [{ type: "paste", source: "paste", content: "pasted", metadata: { sessionId: "s1", pasteSource: "external" } }],
    },
    {
      what: "a bookkeeping change with the suppress meta",
      act: (e: Editor) => e.view.dispatch(e.state.tr.insertText("x", 6).setMeta(AUTHORSHIP_META.suppress, true)),
      want: [],
    },
    {
      what: "a change of marks only",
      act: (e: Editor) => e.view.dispatch(e.state.tr.addMark(1, 6, e.schema.marks.bold!.create())),
      want: [],
    },
  ])("$what", ({ act, want }) => {
    const { editor, events } = recordingEditor();
    act(editor);
    expect(events).toEqual(want.map((w) => expect.objectContaining(w)));
  });

  it("gives block boundaries as line breaks", () => {
    const { editor, events } = recordingEditor("<p>a</p>");
    editor.commands.insertContentAt(2, "<p>one</p><p>two</p>");
    expect(events.map((e) => e.content).join("")).toContain("one\ntwo");
  });
});

describe("pastes", () => {
  it.each([
    { from: "inside the app", internal: true, pasteSource: "internal_kestro" },
    { from: "another program", internal: false, pasteSource: "external" },
  ])("from $from: a paste event with pasteSource $pasteSource", ({ internal, pasteSource }) => {
    const { editor, events } = recordingEditor();
    editor.commands.setTextSelection(12);
    paste(editor, " again", internal);
    expect(events).toEqual([expect.objectContaining({ type: "paste", source: "paste", metadata: { sessionId: "s1", pasteSource } })]);
    expect(events[0]!.metadata.keystrokeCount).toBeUndefined();
  });
});

describe("undo", () => {
  it("brings a pasted paragraph back without counting it as typed", () => {
    const { editor, events } = recordingEditor();
    editor.view.dispatch(editor.state.tr.insertText(" pasted text", 12).setMeta(AUTHORSHIP_META.externalPaste, true));
    editor.view.dispatch(closeHistory(editor.state.tr.delete(12, 24)));
    events.length = 0;
    editor.commands.undo();
    expect(events).toHaveLength(1);
    expect(events[0]).toMatchObject({ type: "insert", source: "keyboard", content: " pasted text" });
    expect(events[0]!.metadata.keystrokeCount).toBeUndefined();
  });
});
