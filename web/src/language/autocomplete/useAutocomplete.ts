// Inline suggestions for the open document's editor. This hook stays small: it follows
// the switches and loads the suggestion machinery only while suggestions are on. It also
// answers "treat as my language" while they are off, and settles placeholder citations
// that a closed page may have saved, whatever the switches say.
import { useEffect, useRef, useState } from "react";
import type { Editor } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { useStore } from "zustand";
import { runtimeSwitch } from "../../core/flags/runtimeConfig.ts";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { t } from "../../core/i18n/t.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { PROGRAMMATIC_LOAD } from "../../editor/core/transactionMeta.ts";
import { TREAT_AS_MY_LANGUAGE_META } from "../nativeLanguage/treatAsMyLanguage.ts";
import { useEffectiveL1, useKeyboardLanguage } from "../nativeLanguage/useNativeLanguage.ts";
import { useEditorStore } from "../../editor/editorStore.ts";
import { languagePreferences } from "../preferences.ts";
import type { SessionSettings } from "./autocompleteSession.ts";
import type { AutocompleteRuntime } from "./autocompleteRuntime.ts";

export interface AutocompleteOptions {
  documentId: string;
  l1: string | null;
  keyboardLanguage: string | null;
}

/** The switches that decide whether suggestions run at all. */
export function useAutocompleteEnabled(): { enabled: boolean; citeLibrary: boolean } {
  const runtime = useRuntimeConfig();
  const writerOn = useStore(languagePreferences, (s) => s.autocompleteEnabled);
  const citeOn = useStore(languagePreferences, (s) => s.autocompleteCiteLibrary);
  const enabled = runtimeSwitch(runtime, "autocompleteEnabled") && writerOn;
  return { enabled, citeLibrary: enabled && citeOn };
}

/** Whether the document holds a citation still waiting under a placeholder id. */
function hasPlaceholder(editor: Editor): boolean {
  let found = false;
  editor.state.doc.descendants((node) => {
    if (node.type.name === "citation" && String(node.attrs.citationId ?? "").startsWith("ac-pending-")) found = true;
    return !found;
  });
  return found;
}

/** Settles placeholders; the code that does it loads only when a document holds one. */
function settlePlaceholders(editor: Editor): void {
  if (editor.isDestroyed || !hasPlaceholder(editor)) return;
  void import("./pendingCitations.ts").then(({ pendingFixup }) => {
    if (editor.isDestroyed) return;
    const fixup = pendingFixup(editor.state, null);
    if (fixup) editor.view.dispatch(fixup);
  });
}

export function useAutocomplete(editor: Editor | null, options: AutocompleteOptions): boolean {
  const { enabled, citeLibrary } = useAutocompleteEnabled();
  const [generating, setGenerating] = useState(false);

  // The session reads the latest settings through this ref, so it need not be rebuilt on each change.
  const current: SessionSettings = { enabled, documentId: options.documentId, language: null, citeLibrary, l1: options.l1, keyboardLanguage: options.keyboardLanguage };
  const settings = useRef(current);
  settings.current = current;
  const runtime = useRef<AutocompleteRuntime | null>(null);

  // Off: "treat as my language" says how to turn suggestions on. Any load
  // is checked for placeholders of citations that never arrived.
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    settlePlaceholders(editor);
    const onTransaction = ({ transaction }: { transaction: Transaction }) => {
      if (transaction.getMeta(PROGRAMMATIC_LOAD)) queueMicrotask(() => settlePlaceholders(editor));
      // While suggestions are on, the loaded session answers (also for a read-only editor).
      if (transaction.getMeta(TREAT_AS_MY_LANGUAGE_META) && !settings.current.enabled) {
        addNotification({ type: "info", title: t("editor.autocomplete.treat_as_l1_off") });
      }
    };
    editor.on("transaction", onTransaction);
    return () => {
      editor.off("transaction", onTransaction);
    };
  }, [editor]);

  useEffect(() => {
    if (!editor || editor.isDestroyed || !enabled) return;
    let live = true;
    let mounted: AutocompleteRuntime | null = null;
    void import("./autocompleteRuntime.ts").then(({ mountAutocomplete }) => {
      if (!live || editor.isDestroyed) return;
      mounted = mountAutocomplete(editor, { settings: () => settings.current, setGenerating });
      runtime.current = mounted;
    });
    return () => {
      live = false;
      mounted?.dispose();
      if (runtime.current === mounted) runtime.current = null;
      setGenerating(false);
    };
  }, [editor, enabled]);

  const editable = editor?.isEditable ?? false;
  useEffect(() => {
    if (!editable) runtime.current?.pause();
  }, [editable]);

  useEffect(() => {
    runtime.current?.onKeyboardLanguage(options.keyboardLanguage);
  }, [options.keyboardLanguage]);

  return generating;
}

/**
 * Mounted with the signed-in layout: inline suggestions follow the open document's
 * editor, in the writer's languages. Kept out of the workspace's own code.
 */
export function AutocompleteHost(): null {
  const editor = useEditorStore((s) => s.editorInstance);
  const documentId = useEditorStore((s) => s.documentId);
  const keyboard = useKeyboardLanguage();
  const l1 = useEffectiveL1(keyboard);
  useAutocomplete(documentId ? editor : null, { documentId: documentId ?? "", l1, keyboardLanguage: keyboard });
  return null;
}
