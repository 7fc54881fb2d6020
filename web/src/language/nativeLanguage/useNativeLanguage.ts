// The three hooks the document workspace mounts with its editor: the keyboard language
// from the desktop shell, the effective native language, and the keyboard-layout
// tracker kept in step with both. The "treat as my language" hotkey comes with them.
import { useEffect, useState } from "react";
import type { Editor } from "@tiptap/core";
import { useStore } from "zustand";
import { keyboardLanguage, listenKeyboardLanguage } from "../../core/desktop/nativeBridge.ts";
import { authStore } from "../../core/session/authStore.ts";
import { hotkeyStore } from "../../core/ui/hotkeyStore.ts";
import { matchesHotkey } from "../../core/ui/hotkeys.ts";
import { editorStore, useEditorStore } from "../../editor/editorStore.ts";
import { browserLanguages, detectL1, effectiveL1, firstAcceptable, normalizeLanguageCode, readStoredL1, writeStoredL1 } from "./l1Client.ts";
import { keyboardLayoutKey, keyboardLayoutPlugin, layoutTransaction } from "./keyboardLayout.ts";
import { treatAsMyLanguage } from "./treatAsMyLanguage.ts";

/** The shell's keyboard language: read once and followed; whichever answers later wins. None outside the shell. */
export function useKeyboardLanguage(): string | null {
  const [language, setLanguage] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    void keyboardLanguage()
      .catch(() => null)
      .then((value) => {
        if (live) setLanguage(value);
      });
    const stop = listenKeyboardLanguage((value) => {
      if (live) setLanguage(value);
    });
    return () => {
      live = false;
      stop?.();
    };
  }, []);
  return language;
}

/** The native language the tools work with; a newly detected one is remembered for the next load. */
export function useEffectiveL1(keyboard: string | null): string | null {
  const profileLanguage = useStore(authStore, (s) => s.user?.nativeLanguage ?? null);
  const fromKeyboardOrBrowser = firstAcceptable([keyboard]) ?? firstAcceptable(browserLanguages());
  const stored = readStoredL1();
  const detected = detectL1(keyboard, browserLanguages(), stored);
  useEffect(() => {
    if (fromKeyboardOrBrowser && fromKeyboardOrBrowser !== stored) writeStoredL1(fromKeyboardOrBrowser);
  }, [fromKeyboardOrBrowser, stored]);
  return effectiveL1(profileLanguage, detected, keyboard);
}

/** Puts the layout tracker on the editor and keeps it told of the document, the keyboard and the L1. */
export function useKeyboardLayoutSync(editor: Editor | null, keyboard: string | null, l1: string | null): void {
  const documentId = useEditorStore((s) => s.documentId);
  const [ready, setReady] = useState<Editor | null>(null);

  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    if (!keyboardLayoutKey.get(editor.state)) editor.registerPlugin(keyboardLayoutPlugin());
    setReady(editor);
    return () => {
      setReady(null);
      if (!editor.isDestroyed) editor.unregisterPlugin(keyboardLayoutKey);
    };
  }, [editor]);

  useEffect(() => {
    if (!ready || ready.isDestroyed) return;
    ready.view.dispatch(layoutTransaction(ready.state, { type: "reset" }));
  }, [ready, documentId]);

  useEffect(() => {
    if (!ready || ready.isDestroyed) return;
    const language = normalizeLanguageCode(keyboard) || null;
    const isL1 = language !== null && language === normalizeLanguageCode(l1) && language !== "en";
    ready.view.dispatch(layoutTransaction(ready.state, { type: "set", language, isL1 }));
  }, [ready, documentId, keyboard, l1]);
}

/** The hotkey `treatAsMyLanguage` acts on the open editor. */
export function useTreatAsMyLanguageHotkey(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      if (!matchesHotkey(event, hotkeyStore.getState().hotkeys.treatAsMyLanguage)) return;
      if (treatAsMyLanguage(editorStore.getState().editorInstance)) event.preventDefault();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}

/** Everything the document workspace mounts for the writer's languages; answers the effective L1. */
export function useNativeLanguage(editor: Editor | null): string | null {
  const keyboard = useKeyboardLanguage();
  const l1 = useEffectiveL1(keyboard);
  useKeyboardLayoutSync(editor, keyboard, l1);
  useTreatAsMyLanguageHotkey();
  return l1;
}
