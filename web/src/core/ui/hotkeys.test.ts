import { describe, expect, it } from "vitest";
import { hotkeyDisplayTokens, hotkeyFromEvent, hotkeyLabel, matchesHotkey, normalizeHotkey, type HotkeyEventLike } from "./hotkeys.ts";

describe("hotkey strings", () => {
  it.each([
    ["mod+s", "Mod+S"],
    ["shift+ctrl+k", "Mod+Shift+K"],
    ["Alt+Shift+Cmd+p", "Mod+Shift+Alt+P"],
    ["option+space", "Alt+Space"],
    ["Mod+Shift+?", "Mod+Shift+/"],
    ["Mod+Shift+{", "Mod+Shift+["],
    ["Mod+Shift+|", "Mod+Shift+\\"],
    ["Mod+?", "Mod+?"],
    ["Mod+-", "Mod+-"],
    ["Mod+Shift+-", "Mod+Shift+-"],
    ["Mod+Shift+_", "Mod+Shift+-"],
    ["Mod++", "Mod++"],
    ["Mod+Shift++", "Mod+Shift+="],
    ["Mod + Shift + d", "Mod+Shift+D"],
    ["Mod+Shift", ""],
    ["", ""],
  ])("%j normalises to %j", (input, expected) => {
    expect(normalizeHotkey(input)).toBe(expected);
    expect(normalizeHotkey(expected)).toBe(expected);
  });

  it.each([
    ["Mod+Shift+P", false, false, ["Ctrl", "Shift", "P"]],
    ["Mod+Alt+P", true, false, ["⌘", "Option", "P"]],
    ["Mod+Shift+Alt+-", true, true, ["⌘", "⇧", "⌥", "-"]],
  ])("%s shows as tokens (apple %s, symbols %s)", (hotkey, apple, symbols, expected) => {
    expect(hotkeyDisplayTokens(hotkey, { apple, symbols })).toEqual(expected);
  });

  it.each([
    ["Mod+K", false, "Ctrl+K"],
    ["Mod+Shift+P", false, "Ctrl+Shift+P"],
    ["Mod+K", true, "⌘K"],
    ["Mod+Shift+P", true, "⌘⇧P"],
  ])("%s reads as one label as the platform writes it (apple %s)", (hotkey, apple, expected) => {
    expect(hotkeyLabel(hotkeyDisplayTokens(hotkey, { apple }), { apple })).toBe(expected);
  });
});

function press(key: string, code: string, mods: Partial<HotkeyEventLike> = {}): HotkeyEventLike {
  return { key, code, metaKey: false, ctrlKey: false, shiftKey: false, altKey: false, ...mods };
}

describe("key events", () => {
  it.each([
    ["Ctrl+S on a Latin layout", press("s", "KeyS", { ctrlKey: true }), "Mod+S"],
    ["Ctrl+S on a Russian layout", press("ы", "KeyS", { ctrlKey: true }), "Mod+S"],
    ["Cmd+Shift+E on a Ukrainian layout", press("У", "KeyE", { metaKey: true, shiftKey: true }), "Mod+Shift+E"],
    ["Option+S on a Mac producing ß", press("ß", "KeyS", { metaKey: true, altKey: true }), "Mod+Alt+S"],
    ["Ctrl+Shift+1 typed as !", press("!", "Digit1", { ctrlKey: true, shiftKey: true }), "Mod+Shift+1"],
    ["Ctrl+Shift+/ typed as ?", press("?", "Slash", { ctrlKey: true, shiftKey: true }), "Mod+Shift+/"],
    ["Ctrl+-", press("-", "Minus", { ctrlKey: true }), "Mod+-"],
    ["Ctrl+Shift+- typed as _", press("_", "Minus", { ctrlKey: true, shiftKey: true }), "Mod+Shift+-"],
    ["a dead key falls back to its position", press("Dead", "BracketLeft", { ctrlKey: true }), "Mod+["],
    ["Escape", press("Esc", "Escape"), "Escape"],
    ["an arrow key", press("ArrowUp", "ArrowUp", { altKey: true }), "Alt+Up"],
    ["space", press(" ", "Space", { ctrlKey: true }), "Mod+Space"],
    ["a bare modifier", press("Control", "ControlLeft", { ctrlKey: true }), ""],
    ["a key during composition", press("s", "KeyS", { ctrlKey: true, isComposing: true }), ""],
    ["the composition key code 229", press("Process", "KeyS", { ctrlKey: true, keyCode: 229 }), ""],
  ])("%s gives %j", (_name, event, expected) => {
    expect(hotkeyFromEvent(event)).toBe(expected);
  });

  it("matches default hotkeys on non-Latin layouts and never while composing", () => {
    expect(matchesHotkey(press("ы", "KeyS", { metaKey: true }), "Mod+S")).toBe(true);
    expect(matchesHotkey(press("!", "Digit1", { ctrlKey: true, shiftKey: true }), "Mod+Shift+1")).toBe(true);
    expect(matchesHotkey(press("s", "KeyS", { ctrlKey: true, isComposing: true }), "Mod+S")).toBe(false);
    expect(matchesHotkey(press("s", "KeyS", { ctrlKey: true }), "Mod+Shift+S")).toBe(false);
    expect(matchesHotkey(press("Shift", "ShiftLeft", { shiftKey: true }), "Mod+Shift")).toBe(false);
  });
});
