// Inline suggestions for the open document's editor. This hook stays small: it follows
// the switches and loads the suggestion machinery only while suggestions are on. It also
// answers "treat as my language" while they are off, and settles placeholder citations
// that a closed page may have saved, whatever the switches say.
import { useEffect, useRef, useState } from "react";
import type { Editor } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { useQuery } from "@tanstack/react-query";
import { useStore } from "zustand";
import { documentDetailQuery } from "../../core/documents/documentsApi.ts";
import { runtimeSwitch } from "../../core/flags/runtimeConfig.ts";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { t } from "../../core/i18n/t.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { PROGRAMMATIC_LOAD } from "../../editor/core/transactionMeta.ts";
import { useEditorStore } from "../../editor/editorStore.ts";
import { TREAT_AS_MY_LANGUAGE_META } from "../nativeLanguage/treatAsMyLanguage.ts";
import { useKeyboardLanguage } from "../nativeLanguage/useNativeLanguage.ts";
import { languagePreferences } from "../preferences.ts";
import type { SessionSettings } from "./autocompleteSession.ts";
import type { AutocompleteRuntime } from "./autocompleteRuntime.ts";
import { citeCall } from "./citeCall.ts";
import { pendingFixup } from "./pendingCitations.ts";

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
  return { enabled, citeLibrary: enabled && citeOn && citeCall !== null };
}

function settlePlaceholders(editor: Editor): void {
  if (editor.isDestroyed) return;
  const fixup = pendingFixup(editor.state, null);
  if (fixup) editor.view.dispatch(fixup);
}

export function useAutocomplete(editor: Editor | null, options: AutocompleteOptions): boolean {
  const { enabled, citeLibrary } = useAutocompleteEnabled();
  const title = useEditorStore((s) => s.documentTitle);
  const { data } = useQuery(documentDetailQuery(options.documentId));
  const docMeta = [title.trim(), data?.brief.trim() ?? ""].filter((part) => part !== "").join(" — ") || null;
  const [generating, setGenerating] = useState(false);

  // The session reads the latest settings through this ref, so it need not be rebuilt on each change.
  const current: SessionSettings = { enabled, documentId: options.documentId, language: null, docMeta, citeLibrary, l1: options.l1, keyboardLanguage: options.keyboardLanguage };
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

/** What the document page mounts with its editor: suggestions in the writer's languages. */
export function useInlineSuggestions(editor: Editor | null, documentId: string, l1: string | null): boolean {
  const keyboard = useKeyboardLanguage();
  return useAutocomplete(editor, { documentId, l1, keyboardLanguage: keyboard });
}
