import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Editor } from "@tiptap/core";
import { createTestEditor } from "../proposedEdits/testEditor.ts";
import { editorStore } from "../editorStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { actOnCaptured, captureSelection } from "./SelectionMenu.tsx";
import { pressedAction, runEditorAction } from "./useEditorShortcuts.ts";
import { FIND_OPEN_EVENT } from "./find.ts";
import { registerModules } from "../../core/features/moduleRegistry.ts";

// The translator declares its own action and default keys, as it does in the layout.
registerModules([
  { id: "translate", titleKey: "module.translate", icon: () => null, surfaces: ["document"], rail: { group: "tools", order: 10 }, hotkey: { action: "openTranslator", keys: "Mod+Shift+E" } },
]);

let editor: Editor;
beforeEach(() => {
  editor = createTestEditor("<p>Rivers carry sediment to the sea.</p>");
  editorStore.getState().setDocumentContext("doc-a");
  editorStore.getState().setEditorInstance(editor);
});
afterEach(() => {
  editor.destroy();
  editorStore.getState().setDocumentContext(null);
  vi.restoreAllMocks();
});

const key = (init: KeyboardEventInit) => new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });

describe("the selection menu's captured selection", () => {
  it("does nothing once the writer has switched to another document", () => {
    editor.commands.setTextSelection({ from: 8, to: 13 });
    const captured = captureSelection(editor);
    expect(captured?.text).toBe("carry");
    const open = vi.spyOn(uiStore.getState(), "setRightPanel");
    editorStore.getState().setDocumentContext("doc-b");
    const translate = vi.fn();
    expect(actOnCaptured(captured, translate)).toBe(false);
    expect(translate).not.toHaveBeenCalled();
    expect(open).not.toHaveBeenCalled();
  });

  it("selects the captured range again before acting on the same document", () => {
    editor.commands.setTextSelection({ from: 8, to: 13 });
    const captured = captureSelection(editor);
    editor.commands.setTextSelection(2);
    const seen: string[] = [];
    expect(actOnCaptured(captured, (c) => seen.push(c.text, editor.state.doc.textBetween(editor.state.selection.from, editor.state.selection.to)))).toBe(true);
    expect(seen).toEqual(["carry", "carry"]);
  });
});

describe("editor shortcuts", () => {
  const actions = ["save", "findInText", "openTranslator", "toggleRightPanel"];

  it.each([
    { name: "Ctrl+S", init: { key: "s", code: "KeyS", ctrlKey: true }, action: "save" },
    { name: "Ctrl+F on a Cyrillic layout", init: { key: "а", code: "KeyF", ctrlKey: true }, action: "findInText" },
    { name: "Ctrl+Shift+E", init: { key: "E", code: "KeyE", ctrlKey: true, shiftKey: true }, action: "openTranslator" },
    { name: "F alone", init: { key: "f", code: "KeyF" }, action: null },
  ])("$name presses $action", ({ init, action }) => {
    expect(pressedAction(key(init), actions)).toBe(action);
  });

  it("Ctrl+F opens find with the selected text, blocks joined by line breaks", () => {
    editor.commands.setContent("<p>first block</p><p>second block</p>");
    editor.commands.setTextSelection({ from: 7, to: 20 });
    const opened: unknown[] = [];
    const listener = (e: Event) => opened.push((e as CustomEvent).detail);
    window.addEventListener(FIND_OPEN_EVENT, listener);
    expect(runEditorAction("findInText", editor)).toBe(true);
    window.removeEventListener(FIND_OPEN_EVENT, listener);
    expect(opened).toEqual([{ query: "block\nsecond" }]);
  });

  it("swallows the save keys, and leaves a tool's keys alone while its module is off", () => {
    expect(runEditorAction("save", editor)).toBe(true);
    const open = vi.spyOn(uiStore.getState(), "setRightPanel");
    expect(runEditorAction("openTranslator", editor, () => "off")).toBe(false);
    expect(open).not.toHaveBeenCalled();
    expect(runEditorAction("openTranslator", editor, () => "on")).toBe(true);
    expect(open).toHaveBeenCalledWith("translate");
  });
});
