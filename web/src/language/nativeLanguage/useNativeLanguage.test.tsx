import { afterEach, describe, expect, it, vi } from "vitest";
import { act, renderHook, waitFor } from "@testing-library/react";
import { useState } from "react";
import { Editor } from "@tiptap/core";
import { createEditorExtensions } from "../../editor/schema/index.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { DETECTED_L1_KEY } from "./l1Client.ts";
import { keyboardLayoutKey } from "./keyboardLayout.ts";
import { TREAT_AS_MY_LANGUAGE_META } from "./treatAsMyLanguage.ts";
import { useKeyboardLanguage, useNativeLanguage } from "./useNativeLanguage.ts";
import { useNativeLanguagePrefill } from "./useNativeLanguagePrefill.ts";

function fakeShell(answer: () => Promise<unknown>) {
  const listeners = new Set<(payload: unknown) => unknown>();
  window.__KESTRO_NATIVE__ = {
    invoke: async (command) => (command === "keyboard_language" ? answer() : null),
    listen: (_event, handler) => {
      listeners.add(handler);
      return () => listeners.delete(handler);
    },
  };
  return { emit: (payload: unknown) => listeners.forEach((l) => l(payload)), listeners };
}

function languagesAre(list: string[]) {
  vi.spyOn(navigator, "languages", "get").mockReturnValue(list);
}

afterEach(() => {
  delete window.__KESTRO_NATIVE__;
  localStorage.clear();
  vi.restoreAllMocks();
  editorStore.getState().setEditorInstance(null);
});

describe("keyboard language from the shell", () => {
  it("takes the read, then every change; stops listening on unmount", async () => {
    const shell = fakeShell(async () => "es");
    const { result, unmount } = renderHook(() => useKeyboardLanguage());
    await waitFor(() => expect(result.current).toBe("es"));
    act(() => shell.emit("ru"));
    expect(result.current).toBe("ru");
    act(() => shell.emit(""));
    expect(result.current).toBeNull();
    unmount();
    expect(shell.listeners.size).toBe(0);
  });

  it("is none in a browser and when the shell fails", async () => {
    const { result } = renderHook(() => useKeyboardLanguage());
    expect(result.current).toBeNull();
    fakeShell(() => Promise.reject(new Error("no X display")));
    const failing = renderHook(() => useKeyboardLanguage());
    await new Promise((r) => setTimeout(r, 0));
    expect(failing.result.current).toBeNull();
  });
});

describe("native-language prefill", () => {
  function usePrefilled(initial: string, accept?: (code: string) => boolean) {
    const [value, setValue] = useState(initial);
    useNativeLanguagePrefill(setValue, accept);
    return value;
  }

  it("offers the keyboard language first, then the browser's, skipping English and what the filter refuses", async () => {
    languagesAre(["en-US", "fr-FR", "de"]);
    fakeShell(async () => "es");
    expect((await settle(() => usePrefilled(""))).current).toBe("es");
    expect((await settle(() => usePrefilled("", (code) => code !== "es"))).current).toBe("fr");
  });

  it("never overwrites a value the writer already chose", async () => {
    languagesAre(["es"]);
    fakeShell(async () => "es");
    expect((await settle(() => usePrefilled("uk"))).current).toBe("uk");
  });

  async function settle(hook: () => string) {
    const { result } = renderHook(hook);
    await act(() => new Promise((r) => setTimeout(r, 10)));
    return result;
  }
});

describe("mounted with the editor", () => {
  function editor() {
    return new Editor({ element: document.createElement("div"), extensions: createEditorExtensions(), content: "<p>Hi</p>" });
  }

  it("tracks the keyboard against the detected L1, remembers the detection, and leaves the editor as it found it", async () => {
    languagesAre(["en-US"]);
    const shell = fakeShell(async () => "es");
    const ed = editor();
    const { result, unmount } = renderHook(() => useNativeLanguage(ed));
    await waitFor(() => expect(result.current).toBe("es"));
    expect(keyboardLayoutKey.getState(ed.state)).toMatchObject({ language: "es", isL1: true });
    expect(localStorage.getItem(DETECTED_L1_KEY)).toBe("es");
    act(() => shell.emit("en"));
    expect(keyboardLayoutKey.getState(ed.state)).toMatchObject({ language: "en", isL1: false });
    unmount();
    expect(keyboardLayoutKey.getState(ed.state)).toBeUndefined();
    ed.destroy();
  });

  it("marks the treat-as-my-language transaction on Mod+Shift+1, by the key's position on any layout", () => {
    const ed = editor();
    ed.setEditable(true);
    editorStore.getState().setEditorInstance(ed);
    const seen: unknown[] = [];
    ed.on("transaction", ({ transaction }) => seen.push(transaction.getMeta(TREAT_AS_MY_LANGUAGE_META)));
    const { unmount } = renderHook(() => useNativeLanguage(ed));
    seen.length = 0;
    const event = new KeyboardEvent("keydown", { key: "!", code: "Digit1", ctrlKey: true, shiftKey: true, cancelable: true });
    window.dispatchEvent(event);
    expect(seen).toEqual([true]);
    expect(event.defaultPrevented).toBe(true);
    ed.setEditable(false);
    const ignored = new KeyboardEvent("keydown", { key: "!", code: "Digit1", ctrlKey: true, shiftKey: true, cancelable: true });
    window.dispatchEvent(ignored);
    expect(ignored.defaultPrevented).toBe(false);
    unmount();
    ed.destroy();
  });
});
