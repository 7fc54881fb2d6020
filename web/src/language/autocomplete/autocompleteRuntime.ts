// Everything inline suggestions need once they are on: the request session, the ghost
// plugin and the accept flow, put on one editor. Loaded on demand, so a writer with
// suggestions off never downloads it.
import type { Editor } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { isDesktop, keyboardLanguage } from "../../core/desktop/nativeBridge.ts";
import { currentInterfaceLanguage, t } from "../../core/i18n/t.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { queryClient } from "../../core/api/queryClient.ts";
import { documentDetailKey } from "../../core/documents/documentTypes.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { openUpgradeModal } from "../../billing/index.ts";
import { AUTHORSHIP_SUPPRESS, PROGRAMMATIC_LOAD } from "../../editor/core/transactionMeta.ts";
import { loadDetector } from "../detector/index.ts";
import { languageDisplayName } from "../nativeLanguage/l1Client.ts";
import { TREAT_AS_MY_LANGUAGE_META } from "../nativeLanguage/treatAsMyLanguage.ts";
import { acceptSuggestion } from "./accept.ts";
import { requestSuggestion } from "./autocompleteApi.ts";
import { AutocompleteSession, type NoticeKey, type SessionSettings } from "./autocompleteSession.ts";
import { citeSource } from "../../research/index.ts";
import { ghostKey, ghostPlugin } from "./ghostPlugin.ts";
import { announcePolitely } from "./liveRegion.ts";
import { caretIndicator } from "./caretIndicator.ts";
import "./autocomplete.css";

export interface RuntimeHost {
  settings(): SessionSettings;
  setGenerating(on: boolean): void;
}

export interface AutocompleteRuntime {
  /** The editor became read-only: stop and clear the ghost. */
  pause(): void;
  onKeyboardLanguage(language: string | null): void;
  dispose(): void;
}

function notice(key: NoticeKey): void {
  addNotification({ type: "info", title: t(`editor.autocomplete.${key}`) });
}

export function mountAutocomplete(editor: Editor, host: RuntimeHost): AutocompleteRuntime {
  const indicator = caretIndicator(editor.view, () => host.settings().enabled);
  const session = new AutocompleteSession({
    view: () => (editor.isDestroyed ? null : editor.view),
    settings: host.settings,
    docMeta: (documentId) => {
      const title = editorStore.getState().documentId === documentId ? editorStore.getState().documentTitle.trim() : "";
      const brief = queryClient.getQueryData<{ brief?: string }>(documentDetailKey(documentId))?.brief?.trim() ?? "";
      return [title, brief].filter((part) => part !== "").join(" — ") || null;
    },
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
    setGenerating: (on) => {
      indicator.setGenerating(on);
      host.setGenerating(on);
    },
  });
  const plugin = ghostPlugin({
    accept(view, ghost, text, cites) {
      const settings = host.settings();
      acceptSuggestion(view, ghost, text, cites, {
        documentId: settings.documentId,
        cite: settings.citeLibrary ? citeSource : null,
        onCiteFailed: () => addNotification({ type: "error", title: t("citation.cite_source_failed") }),
      });
      trackEvent("autocomplete.accepted", { chars: text.length, cites: cites.length, replaces: ghost.replaceFrom !== null });
    },
    dismiss: () => trackEvent("autocomplete.dismissed", {}),
  });
  // First in line, so Tab and Escape reach the ghost before list indenting and the like.
  editor.registerPlugin(plugin, (ghost, plugins) => [ghost, ...plugins]);

  const onTransaction = ({ transaction }: { transaction: Transaction }) => {
    indicator.update();
    if (transaction.getMeta(TREAT_AS_MY_LANGUAGE_META)) {
      session.treatAsMyLanguage();
      return;
    }
    // Bookkeeping and loads are not the writer typing.
    if (transaction.getMeta(ghostKey) || transaction.getMeta(AUTHORSHIP_SUPPRESS) || transaction.getMeta(PROGRAMMATIC_LOAD)) return;
    if (transaction.docChanged) session.onDocumentChange();
    else if (transaction.selectionSet) session.onSelectionChange();
  };
  editor.on("transaction", onTransaction);
  return {
    pause: () => {
      session.onDisabled();
      indicator.update();
    },
    onKeyboardLanguage: (language) => session.onKeyboardLanguage(language),
    dispose() {
      editor.off("transaction", onTransaction);
      session.dispose();
      indicator.destroy();
      if (!editor.isDestroyed) editor.unregisterPlugin(ghostKey);
    },
  };
}
