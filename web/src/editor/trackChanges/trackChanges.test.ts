import { afterEach, describe, expect, it } from "vitest";
import { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { createEditorExtensions } from "../schema/index.ts";
import { TrackChanges } from "./trackChanges.ts";
import { colorForUser, listSuggestions, type SuggestingUser } from "./suggestionOps.ts";
import { TRACKED_CHANGE } from "../core/transactionMeta.ts";

const ann: SuggestingUser = { id: "u-ann", name: "ann@example.com", color: colorForUser("u-ann") };
const bob: SuggestingUser = { id: "u-bob", name: "bob@example.com", color: colorForUser("u-bob") };

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function open(html: string, user: SuggestingUser | null = ann, suggesting = true): Editor {
  editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions({ extra: [TrackChanges] }), content: html });
  editor.commands.setSuggestingUser(user);
  editor.commands.setSuggesting(suggesting);
  return editor;
}

/** Position of the first occurrence of `text` in the document. */
function posOf(ed: Editor, text: string): number {
  let found = -1;
  ed.state.doc.descendants((node, pos) => {
    if (found >= 0 || !node.isText) return found < 0;
    const i = (node.text ?? "").indexOf(text);
    if (i >= 0) found = pos + i;
    return false;
  });
  if (found < 0) throw new Error(`no "${text}"`);
  return found;
}

function select(ed: Editor, from: number, to = from) {
  ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, from, to)));
}

function type(ed: Editor, text: string) {
  for (const ch of text) {
    const { from, to } = ed.state.selection;
    const view = ed.view;
    const handled = view.someProp("handleTextInput", (f) => f(view, from, to, ch, () => view.state.tr.insertText(ch, from, to)));
    if (!handled) view.dispatch(view.state.tr.insertText(ch, from, to));
  }
}

function key(ed: Editor, name: "Backspace" | "Delete") {
  const event = new KeyboardEvent("keydown", { key: name });
  const view = ed.view;
  return view.someProp("handleKeyDown", (f) => f(view, event)) ?? false;
}

function paste(ed: Editor, text: string) {
  const data = { getData: (type: string) => (type === "text/plain" ? text : ""), types: ["text/plain"] };
  const event = { clipboardData: data } as unknown as ClipboardEvent;
  const view = ed.view;
  return view.someProp("handlePaste", (f) => f(view, event, view.state.doc.slice(0, 0))) ?? false;
}

const shape = (ed: Editor) => listSuggestions(ed.state.doc).map((s) => [s.type, s.text, s.author]);

describe("suggesting mode", () => {
  it("a retyped word gives one deletion over it and one insertion after it, by one author", () => {
    const ed = open("<p>The quick fox.</p>");
    const at = posOf(ed, "quick");
    select(ed, at, at + 5);
    type(ed, "slow");
    expect(ed.state.doc.textContent).toBe("The quickslow fox.");
    expect(shape(ed)).toEqual([
      ["deletion", "quick", "u-ann"],
      ["insertion", "slow", "u-ann"],
    ]);
    expect(new Set(listSuggestions(ed.state.doc).map((s) => s.id)).size).toBe(2);
  });

  it("Backspace through one's own insertion leaves nothing behind", () => {
    const ed = open("<p>Hello world</p>");
    select(ed, posOf(ed, " world"));
    type(ed, " big");
    for (let i = 0; i < 4; i++) expect(key(ed, "Backspace")).toBe(true);
    expect(ed.state.doc.textContent).toBe("Hello world");
    expect(shape(ed)).toEqual([]);
  });

  it("Backspace marks a character deleted and then steps over it; at a paragraph start it does nothing", () => {
    const ed = open("<p>ab</p><p>cd</p>");
    select(ed, posOf(ed, "cd"));
    expect(key(ed, "Backspace")).toBe(true);
    expect(ed.getHTML()).toBe("<p>ab</p><p>cd</p>");
    select(ed, posOf(ed, "b") + 1);
    key(ed, "Backspace");
    key(ed, "Backspace");
    expect(shape(ed)).toEqual([
      ["deletion", "a", "u-ann"],
      ["deletion", "b", "u-ann"],
    ]);
    expect(ed.state.selection.from).toBe(posOf(ed, "a"));
  });

  it("Delete marks the next character and moves past it", () => {
    const ed = open("<p>abc</p>");
    select(ed, posOf(ed, "b"));
    key(ed, "Delete");
    expect(shape(ed)).toEqual([["deletion", "b", "u-ann"]]);
    expect(ed.state.selection.from).toBe(posOf(ed, "c"));
  });

  it("pastes one line tracked, several lines untracked", () => {
    const ed = open("<p>Start.</p>");
    select(ed, posOf(ed, ".") + 1);
    expect(paste(ed, " More")).toBe(true);
    expect(shape(ed)).toEqual([["insertion", " More", "u-ann"]]);
    expect(paste(ed, "one\ntwo")).toBe(false);
  });

  it("two writers' insertions side by side stay separate suggestions", () => {
    const ed = open("<p>x</p>");
    select(ed, posOf(ed, "x") + 1);
    type(ed, "ab");
    ed.commands.setSuggestingUser(bob);
    type(ed, "cd");
    const suggestions = listSuggestions(ed.state.doc);
    expect(suggestions.map((s) => [s.text, s.author])).toEqual([
      ["ab", "u-ann"],
      ["cd", "u-bob"],
    ]);
    expect(suggestions[0]!.id).not.toBe(suggestions[1]!.id);
  });

  it("tags its transactions as suggestions and reviews", () => {
    const ed = open("<p>word</p>");
    const kinds: unknown[] = [];
    ed.on("transaction", ({ transaction }) => {
      if (transaction.docChanged) kinds.push(transaction.getMeta(TRACKED_CHANGE));
    });
    select(ed, posOf(ed, "word") + 4);
    type(ed, "s");
    ed.commands.acceptAllSuggestions();
    expect(kinds).toEqual(["suggest", "review"]);
  });
});

describe("with the mode off", () => {
  it("typing beside a suggestion does not extend it", () => {
    const ed = open("<p>x</p>");
    select(ed, posOf(ed, "x") + 1);
    type(ed, "ab");
    ed.commands.setSuggesting(false);
    type(ed, "cd");
    expect(ed.state.doc.textContent).toBe("xabcd");
    expect(shape(ed)).toEqual([["insertion", "ab", "u-ann"]]);
  });

  it("without a user nothing is tracked", () => {
    const ed = open("<p>x</p>", null);
    select(ed, posOf(ed, "x") + 1);
    type(ed, "y");
    expect(shape(ed)).toEqual([]);
  });
});

describe("accepting and rejecting", () => {
  const html =
    '<p>A <span data-tc="deletion" data-tc-id="d1" data-tc-author="u-ann">old</span><span data-tc="insertion" data-tc-id="i1" data-tc-author="u-ann">new</span> text</p>';

  it.each([
    ["accept one deletion", (ed: Editor) => ed.commands.acceptSuggestion("d1"), "A new text", ["i1"]],
    ["reject one insertion", (ed: Editor) => ed.commands.rejectSuggestion("i1"), "A old text", ["d1"]],
    ["accept all", (ed: Editor) => ed.commands.acceptAllSuggestions(), "A new text", []],
    ["reject all", (ed: Editor) => ed.commands.rejectAllSuggestions(), "A old text", []],
  ])("%s", (_name, run, text, left) => {
    const ed = open(html);
    expect(run(ed)).toBe(true);
    expect(ed.state.doc.textContent).toBe(text);
    expect(listSuggestions(ed.state.doc).map((s) => s.id)).toEqual(left);
  });

  it("accept all on a document without suggestions fails and changes nothing", () => {
    const ed = open("<p>Plain.</p>");
    const before = ed.getHTML();
    expect(ed.commands.acceptAllSuggestions()).toBe(false);
    expect(ed.commands.rejectSuggestion("nope")).toBe(false);
    expect(ed.getHTML()).toBe(before);
  });
});

describe("author colours", () => {
  it("are stable per id and one of six", () => {
    expect(colorForUser("u-ann")).toBe(colorForUser("u-ann"));
    const colours = new Set(Array.from({ length: 40 }, (_, i) => colorForUser(`user-${i}`)));
    expect(colours.size).toBe(6);
  });
});
