// What other views ask of the assistant's chat: a passage of the document sent to the
// chat ("Add to chat"), an item to mention (the sidebar's "Add to chat" on a document
// or PDF), and a continuation of the text ("Continue / expand"). The panel may not be
// mounted yet when a request is made (it loads with the right rail), so requests wait
// here until the panel takes them.
import type { Editor } from "@tiptap/core";
import { create } from "zustand";
import { registerToolAction } from "../../editor/chrome/chromeSlots.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { useEditorStore } from "../../editor/editorStore.ts";

export interface ChatAnchor {
  /** The passage, trimmed; blocks joined by a blank line. */
  text: string;
  /** Editor positions. */
  from: number;
  to: number;
  documentId: string | null;
}

export interface MentionItem {
  kind: "document" | "pdf" | "note";
  id: string;
  title?: string;
}

export interface ContinueRequest {
  /** Raised once per request; the panel remembers the last one it handled. */
  tick: number;
  documentId: string | null;
  /** The selection at the time of the request (empty: the cursor). */
  from: number;
  to: number;
}

interface ChatRequests {
  cowriterChatAnchor: ChatAnchor | null;
  cowriterPendingMention: MentionItem | null;
  cowriterContinueTick: number;
  continueRequest: ContinueRequest | null;
  setChatAnchor(anchor: ChatAnchor | null): void;
  requestMention(item: MentionItem): void;
  /** The pending mention, once: the field is cleared. */
  takePendingMention(): MentionItem | null;
  requestContinue(request: Omit<ContinueRequest, "tick">): void;
}

export const chatRequestStore = create<ChatRequests>()((set, get) => ({
  cowriterChatAnchor: null,
  cowriterPendingMention: null,
  cowriterContinueTick: 0,
  continueRequest: null,
  setChatAnchor: (cowriterChatAnchor) => set({ cowriterChatAnchor }),
  requestMention: (cowriterPendingMention) => set({ cowriterPendingMention }),
  takePendingMention() {
    const item = get().cowriterPendingMention;
    if (item) set({ cowriterPendingMention: null });
    return item;
  },
  requestContinue(request) {
    const tick = get().cowriterContinueTick + 1;
    set({ cowriterContinueTick: tick, continueRequest: { ...request, tick } });
  },
}));

/** The document's text between two positions, blocks joined by a blank line. */
export function passageText(editor: Editor, from: number, to: number): string {
  const size = editor.state.doc.content.size;
  const a = Math.max(0, Math.min(from, size));
  const b = Math.max(a, Math.min(to, size));
  return editor.state.doc.textBetween(a, b, "\n\n", " ");
}

// The last selection that held text, per document: "Add to chat" pressed after the
// selection collapsed (a click into the panel, say) still takes the passage.
let lastSelection: { documentId: string | null; from: number; to: number } | null = null;
useEditorStore.subscribe((s) => {
  if (!s.selectionEmpty && s.selectedText.trim() !== "") lastSelection = { documentId: s.documentId, from: s.selectionFrom, to: s.selectionTo };
  else if (lastSelection && lastSelection.documentId !== s.documentId) lastSelection = null;
});

/** Sets the chat anchor to the current (or last) selection with text; false when there is none. */
export function addSelectionToChat(editor: Editor | null): boolean {
  if (!editor || editor.isDestroyed) return false;
  const documentId = useEditorStore.getState().documentId;
  let { from, to } = editor.state.selection;
  if (from === to && lastSelection && lastSelection.documentId === documentId) ({ from, to } = lastSelection);
  const text = passageText(editor, from, to).trim();
  if (text === "") return false;
  chatRequestStore.getState().setChatAnchor({ text, from, to, documentId });
  return true;
}

/** "Add to chat" on a document or PDF elsewhere: the chat mentions it, and its panel opens. */
export function requestChatMention(item: MentionItem): void {
  chatRequestStore.getState().requestMention(item);
  uiStore.getState().setRightPanel("cowriter");
}

export function requestContinueFrom(editor: Editor | null): boolean {
  const documentId = useEditorStore.getState().documentId;
  const selection = editor && !editor.isDestroyed ? editor.state.selection : null;
  chatRequestStore.getState().requestContinue({ documentId, from: selection?.from ?? 0, to: selection?.to ?? 0 });
  return true;
}

// The editor's "Add to chat" and "Continue / expand" (menu entries and keys) open the
// panel themselves; these hand over the passage.
registerToolAction("addToChat", (editor) => {
  addSelectionToChat(editor);
  // The panel opens and takes the focus either way.
  return true;
});
registerToolAction("continueExpand", (editor) => requestContinueFrom(editor));
