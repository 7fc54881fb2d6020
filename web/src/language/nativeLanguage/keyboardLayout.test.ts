import { describe, expect, it } from "vitest";
import { getSchema } from "@tiptap/core";
import { EditorState } from "@tiptap/pm/state";
import { createEditorExtensions } from "../../editor/schema/index.ts";
import { keyboardLayoutKey, keyboardLayoutPlugin, layoutTransaction, readLayout } from "./keyboardLayout.ts";

const schema = getSchema(createEditorExtensions());

function stateWith(text: string, keyboard: { language: string | null; isL1: boolean } | null): EditorState {
  const doc = schema.node("doc", null, [schema.node("paragraph", null, text ? [schema.text(text)] : [])]);
  let state = EditorState.create({ schema, doc, plugins: [keyboardLayoutPlugin()] });
  if (keyboard) state = state.apply(layoutTransaction(state, { type: "set", ...keyboard }));
  return state;
}

/** Types `text` one character per transaction at the end of the first paragraph. */
function type(state: EditorState, text: string): EditorState {
  for (const char of text) {
    const end = state.doc.firstChild!.nodeSize - 1;
    state = state.apply(state.tr.insertText(char, end));
  }
  return state;
}

const layout = (state: EditorState) => keyboardLayoutKey.getState(state)!;

describe("keyboard layout while typing", () => {
  it("counts 'hola' and a space as one native-language word, and a paste of 'hola ' as none", () => {
    const typed = type(stateWith("", { language: "es", isL1: true }), "hola ");
    expect(layout(typed)).toMatchObject({ l1Words: 1, otherWords: 0 });

    const start = stateWith("", { language: "es", isL1: true });
    const pasted = start.apply(start.tr.insertText("hola ", 1));
    expect(layout(pasted)).toMatchObject({ l1Words: 0, otherWords: 0 });
  });

  it.each([
    ["words typed in another layout", { language: "en", isL1: false }, "one two. ", { l1Words: 0, otherWords: 2 }],
    ["a space after a space or a digit", { language: "es", isL1: true }, "  7 ", { l1Words: 0, otherWords: 0 }],
    ["nothing while the keyboard language is unknown", null, "hola amigo ", { l1Words: 0, otherWords: 0 }],
  ] as const)("%s", (_name, keyboard, text, counts) => {
    expect(layout(type(stateWith("", keyboard), text))).toMatchObject(counts);
  });

  it("starts a native-language run at the caret and keeps it through typing; leaving the L1 drops it", () => {
    let state = stateWith("Hello ", { language: "en", isL1: false });
    state = state.apply(layoutTransaction(state, { type: "set", language: "es", isL1: true }));
    const boundary = layout(state).boundaryPos;
    expect(boundary).toBe(state.selection.from);
    state = type(state, "hola");
    expect(layout(state).boundaryPos).toBe(boundary);
    expect(readLayout(layout(state), 1, state.selection.from)).toEqual({ isSwitcher: false, layoutRunStart: boundary! - 1 });
    state = state.apply(layoutTransaction(state, { type: "set", language: "en", isL1: false }));
    expect(layout(state).boundaryPos).toBeNull();
  });

  it("a reset keeps the language but clears the counts, and neither meta enters the undo history", () => {
    let state = type(stateWith("", { language: "es", isL1: true }), "uno dos ");
    expect(layout(state).l1Words).toBe(2);
    const reset = layoutTransaction(state, { type: "reset" });
    expect(reset.getMeta("addToHistory")).toBe(false);
    state = state.apply(reset);
    expect(layout(state)).toEqual({ language: "es", isL1: true, boundaryPos: null, l1Words: 0, otherWords: 0 });
  });

  it("calls a writer who finished three words in each layout a switcher", () => {
    let state = type(stateWith("", { language: "es", isL1: true }), "uno dos tres ");
    state = state.apply(layoutTransaction(state, { type: "set", language: "en", isL1: false }));
    state = type(state, "one two three ");
    expect(readLayout(layout(state), 1, state.selection.from).isSwitcher).toBe(true);
  });
});
