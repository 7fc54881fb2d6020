// What the editor does around the clipboard and links: pasted HTML is cleaned and the
// paste is marked for the authorship record (from inside the app or from outside);
// paste and copy volumes are reported; Command/Control-click follows a link.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import type { Slice } from "@tiptap/pm/model";
import type { EditorView } from "@tiptap/pm/view";
import { apiClient } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { authStore } from "../../core/session/authStore.ts";
import { editorStore } from "../editorStore.ts";
import { countWords } from "../plainTextContent.ts";
import { authorshipMeta } from "../core/transactionMeta.ts";
import { isInternalPaste } from "../core/internalClipboard.ts";
import { loadSanitizer, sanitizePastedHtml } from "./sanitizePaste.ts";

export const MIN_REPORTED_WORDS = 3;
export const COPY_REPORT_INTERVAL_MS = 10_000;

/** Pieces of pasted text between whitespace. */
export function pastedWordCount(text: string): number {
  const trimmed = text.trim();
  return trimmed === "" ? 0 : trimmed.split(/\s+/).length;
}

export interface CopyReport {
  words: number;
  doc_words: number;
  share_pct: number;
  whole: boolean;
}

export function copyReport(words: number, docWords: number): CopyReport {
  const share = docWords <= 0 ? 0 : Math.min(100, Math.round((words / docWords) * 100));
  return { words, doc_words: docWords, share_pct: share, whole: share >= 90 };
}

/** Copies are reported at most once per document per ten seconds. */
export function createCopyThrottle(now: () => number = Date.now) {
  const last = new Map<string, number>();
  return (documentId: string): boolean => {
    const at = now();
    const prev = last.get(documentId);
    if (prev !== undefined && at - prev < COPY_REPORT_INTERVAL_MS) return false;
    last.set(documentId, at);
    return true;
  };
}

const FOLLOWED_PROTOCOLS = ["https:", "http:", "mailto:"];

/** The address a Command/Control-click opens, or null when it must not navigate. */
export function followableHref(href: string, base: string): string | null {
  try {
    const url = new URL(href, base);
    return FOLLOWED_PROTOCOLS.includes(url.protocol) ? url.href : null;
  } catch {
    return null;
  }
}

function reportPaste(text: string): void {
  const words = pastedWordCount(text);
  const documentId = editorStore.getState().documentId;
  if (words < MIN_REPORTED_WORDS || !documentId || !authStore.getState().isAuthenticated) return;
  apiClient.post(apiEndpoints.analytics.paste, { documentId, words }).catch(() => undefined);
}

function selectedText(view: EditorView): string {
  const { from, to } = view.state.selection;
  return view.state.doc.textBetween(from, to, " ", " ");
}

/** Replaces the selection with the slice the way the editor's own paste does, marked as a paste. */
function pasteSlice(view: EditorView, slice: Slice, external: boolean): void {
  const single = slice.openStart === 0 && slice.openEnd === 0 && slice.content.childCount === 1 ? slice.content.firstChild : null;
  const tr = single ? view.state.tr.replaceSelectionWith(single) : view.state.tr.replaceSelection(slice);
  tr.scrollIntoView().setMeta("paste", true).setMeta("uiEvent", "paste");
  if (external) tr.setMeta(authorshipMeta("externalPaste"), true);
  view.dispatch(tr);
}

export const ClipboardAids = Extension.create({
  name: "kestroClipboardAids",
  // After the image and table handlers, which take pastes they understand first.
  priority: 50,
  addProseMirrorPlugins() {
    const copyAllowed = createCopyThrottle();
    return [
      new Plugin({
        key: new PluginKey("kestroClipboardAids"),
        view() {
          const start = () => void loadSanitizer().catch(() => undefined);
          const idle = (globalThis as { requestIdleCallback?: (cb: () => void, o?: { timeout: number }) => number }).requestIdleCallback;
          if (idle) idle(start, { timeout: 2000 });
          else setTimeout(start, 300);
          return {};
        },
        props: {
          transformPastedHTML: (html) => sanitizePastedHtml(html),
          handlePaste(view, event, slice) {
            // An empty clipboard (as the browser reports it) is left to the editor's
            // fallback, which lets the browser paste and reads what it pasted.
            if (!view.editable || slice.size === 0) return false;
            pasteSlice(view, slice, !isInternalPaste(event));
            return true;
          },
          handleDOMEvents: {
            paste(_view, event) {
              reportPaste(event.clipboardData?.getData("text/plain") ?? "");
              return false;
            },
            copy(view) {
              if (view.state.selection.empty) return false;
              const words = countWords(selectedText(view));
              const store = editorStore.getState();
              if (words < MIN_REPORTED_WORDS || !store.documentId || !copyAllowed(store.documentId)) return false;
              trackEvent("document.copied", { ...copyReport(words, store.wordCount) });
              return false;
            },
          },
          handleClick(view, _pos, event) {
            if (!view.editable || event.button !== 0 || !(event.metaKey || event.ctrlKey)) return false;
            const link = (event.target as HTMLElement | null)?.closest?.("a[href]");
            if (!link || !view.dom.contains(link)) return false;
            event.preventDefault();
            const url = followableHref(link.getAttribute("href") ?? "", document.baseURI);
            if (url) window.open(url, "_blank", "noopener,noreferrer");
            return true;
          },
        },
      }),
    ];
  },
});
