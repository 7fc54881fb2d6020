// Inline suggestions for the open document's editor: mounts the ghost plugin, follows
// typing, caret moves and "treat as my language", and keeps the session told of the
// writer's switches. Returns whether a request is running (the caret indicator pulses).
import { useEffect, useRef, useState } from "react";
import type { Editor } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { useQuery } from "@tanstack/react-query";
import { useStore } from "zustand";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { documentDetailQuery } from "../../core/documents/documentsApi.ts";
import { isDesktop, keyboardLanguage } from "../../core/desktop/nativeBridge.ts";
import { runtimeSwitch } from "../../core/flags/runtimeConfig.ts";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { currentInterfaceLanguage, t } from "../../core/i18n/t.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { openUpgradeModal } from "../../billing/index.ts";
import { useEditorStore } from "../../editor/editorStore.ts";
import { AUTHORSHIP_SUPPRESS, PROGRAMMATIC_LOAD } from "../../editor/core/transactionMeta.ts";
import { loadDetector } from "../detector/index.ts";
import { languageDisplayName } from "../nativeLanguage/l1Client.ts";
import { TREAT_AS_MY_LANGUAGE_META } from "../nativeLanguage/treatAsMyLanguage.ts";
import { useKeyboardLanguage } from "../nativeLanguage/useNativeLanguage.ts";
import { languagePreferences } from "../preferences.ts";
import { acceptSuggestion } from "./accept.ts";
import { requestSuggestion } from "./autocompleteApi.ts";
import { AutocompleteSession, type NoticeKey, type SessionSettings } from "./autocompleteSession.ts";
import { citeCall } from "./citeCall.ts";
import { ghostKey, ghostPlugin } from "./ghostPlugin.ts";
import { announcePolitely } from "./liveRegion.ts";
import { pendingFixup } from "./pendingCitations.ts";
import "./autocomplete.css";

export interface AutocompleteOptions {
  documentId: string;
  l1: string | null;
  keyboardLanguage: string | null;
}

function notice(key: NoticeKey): void {
  addNotification({ type: "info", title: t(`editor.autocomplete.${key}`) });
}

/** The switches that decide whether suggestions run at all. */
export function useAutocompleteEnabled(): { enabled: boolean; citeLibrary: boolean } {
  const runtime = useRuntimeConfig();
  const writerOn = useStore(languagePreferences, (s) => s.autocompleteEnabled);
  const citeOn = useStore(languagePreferences, (s) => s.autocompleteCiteLibrary);
  const enabled = runtimeSwitch(runtime, "autocompleteEnabled") && writerOn;
  return { enabled, citeLibrary: enabled && citeOn && citeCall !== null };
}

export function useAutocomplete(editor: Editor | null, options: AutocompleteOptions): boolean {
  const { enabled, citeLibrary } = useAutocompleteEnabled();
  const title = useEditorStore((s) => s.documentTitle);
  const { data } = useQuery(documentDetailQuery(options.documentId));
  const docMeta = [title.trim(), data?.brief.trim() ?? ""].filter((part) => part !== "").join(" — ") || null;
  const [generating, setGenerating] = useState(false);

  // The session reads the latest settings through this ref, so it need not be rebuilt on each change.
  const settings = useRef<SessionSettings>({ enabled, documentId: options.documentId, language: null, docMeta, citeLibrary, l1: options.l1, keyboardLanguage: options.keyboardLanguage });
  settings.current = { enabled, documentId: options.documentId, language: null, docMeta, citeLibrary, l1: options.l1, keyboardLanguage: options.keyboardLanguage };
  const session = useRef<AutocompleteSession | null>(null);

  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const current = new AutocompleteSession({
      view: () => (editor.isDestroyed ? null : editor.view),
      settings: () => settings.current,
      loadDetector,
      request: requestSuggestion,
      readKeyboard: keyboardLanguage,
      desktop: isDesktop(),
      userAgent: navigator.userAgent,
      now: () => Date.now(),
      setTimer: (run, ms) => setTimeout(run, ms),
      clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
      notice,
      openUpgrade: () => openUpgradeModal("quota_exceeded", { feature: "autocomplete.suggestions" }),
      track: (name, properties) => trackEvent(name, properties),
      announce: (from, to) => {
        const locale = currentInterfaceLanguage();
        announcePolitely(t("editor.autocomplete.l1_announce", { from: languageDisplayName(from, locale), to: languageDisplayName(to, locale) }));
      },
      setGenerating,
    });
    session.current = current;
    const plugin = ghostPlugin({
      accept(view, ghost, text, cites) {
        acceptSuggestion(view, ghost, text, cites, {
          documentId: settings.current.documentId,
          cite: settings.current.citeLibrary ? citeCall : null,
          onCiteFailed: () => addNotification({ type: "error", title: t("editor.autocomplete.cite_failed") }),
        });
        trackEvent("autocomplete.accepted", { chars: text.length, cites: cites.length, replaces: ghost.replaceFrom !== null });
      },
      dismiss: () => trackEvent("autocomplete.dismissed", {}),
    });
    // First in line, so Tab and Escape reach the ghost before list indenting and the like.
    editor.registerPlugin(plugin, (plugin_, plugins) => [plugin_, ...plugins]);
    // A document saved while a citation waited may hold a placeholder: settle it now.
    const fixup = pendingFixup(editor.state, null);
    if (fixup) editor.view.dispatch(fixup);

    const onTransaction = ({ transaction }: { transaction: Transaction }) => {
      if (transaction.getMeta(TREAT_AS_MY_LANGUAGE_META)) {
        current.treatAsMyLanguage();
        return;
      }
      // Bookkeeping and loads are not the writer typing.
      if (transaction.getMeta(ghostKey) || transaction.getMeta(AUTHORSHIP_SUPPRESS) || transaction.getMeta(PROGRAMMATIC_LOAD)) return;
      if (transaction.docChanged) current.onDocumentChange();
      else if (transaction.selectionSet) current.onSelectionChange();
    };
    editor.on("transaction", onTransaction);
    return () => {
      editor.off("transaction", onTransaction);
      current.dispose();
      session.current = null;
      if (!editor.isDestroyed) editor.unregisterPlugin(ghostKey);
    };
  }, [editor]);

  const editable = editor?.isEditable ?? false;
  useEffect(() => {
    if (!enabled || !editable) session.current?.onDisabled();
  }, [enabled, editable]);

  useEffect(() => {
    session.current?.onKeyboardLanguage(options.keyboardLanguage);
  }, [options.keyboardLanguage]);

  return generating;
}

/** What the document page mounts with its editor: suggestions in the writer's languages. */
export function useInlineSuggestions(editor: Editor | null, documentId: string, l1: string | null): boolean {
  const keyboard = useKeyboardLanguage();
  return useAutocomplete(editor, { documentId, l1, keyboardLanguage: keyboard });
}
