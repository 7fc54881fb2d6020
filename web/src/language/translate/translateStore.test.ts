import { afterEach, describe, expect, it } from "vitest";
import { editorStore } from "../../editor/editorStore.ts";
import { translateStore } from "./translateStore.ts";

afterEach(() => {
  translateStore.setState({ translateRunSourceSnapshot: null });
  editorStore.getState().setSelection("", 0, 0);
});

describe("a passage handed to the panel", () => {
  it.each([
    ["stays while the selection collapses (a click into the panel)", ["", 30, 30, true], true],
    ["stays while the same passage is selected again", ["Hola mundo", 14, 24, false], true],
    ["gives way to other selected text", ["Bonjour", 40, 47, false], false],
  ] as const)("%s", (_case, [text, from, to, empty], kept) => {
    editorStore.getState().setSelection("Hola mundo", 14, 24);
    translateStore.setState({ translateRunSourceSnapshot: { text: "Hola mundo", from: 14, to: 24, docSize: 60 } });
    editorStore.getState().setSelection(text, from, to, empty);
    expect(translateStore.getState().translateRunSourceSnapshot !== null).toBe(kept);
  });
});
