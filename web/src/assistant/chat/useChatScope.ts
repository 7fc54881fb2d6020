// The chat panel's scope for the next message: the surface's base context, the
// writer's mentions and "Whole library" choice (both forgotten when the surface
// changes), the passage sent from the editor, and the requests other views left for
// the panel (an item to mention, a continuation to write).
import type { TParams } from "../../core/i18n/runtime.ts";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "zustand";
import { uiStore } from "../../core/ui/uiStore.ts";
import { baseContext, chatContext, scopeLabel, surfaceKey, type ChatContext } from "./chatContext.ts";
import { chatRequestStore, type ContinueRequest, type MentionItem } from "./chatRequests.ts";

// Continuation requests handled in this page: a panel mounted after the request takes it once.
let handledContinueTick = 0;

export function useChatScope(options: {
  documentId: string | null;
  documentTitle: string;
  t: (key: string, params?: TParams) => string;
  onContinue(request: ContinueRequest): void;
  streaming: boolean;
}) {
  const { documentId, documentTitle, t, onContinue, streaming } = options;
  const surface = useStore(uiStore, (s) => s.activeSurface);
  const [mentions, setMentions] = useState<MentionItem[]>([]);
  const [wholeLibrary, setWholeLibrary] = useState(false);
  const anchor = useStore(chatRequestStore, (s) => s.cowriterChatAnchor);
  const pendingMention = useStore(chatRequestStore, (s) => s.cowriterPendingMention);
  const continueRequest = useStore(chatRequestStore, (s) => s.continueRequest);

  // The panel hosts a document chat: a document surface without a surface record (the
  // first paint) still counts as that document.
  const effectiveSurface = surface ?? (documentId ? { kind: "document" as const, documentId } : null);
  const key = surfaceKey(effectiveSurface);
  const seenKey = useRef(key);
  useEffect(() => {
    if (seenKey.current === key) return;
    seenKey.current = key;
    setMentions([]);
    setWholeLibrary(false);
  }, [key]);

  const addMention = useCallback((item: MentionItem) => {
    setWholeLibrary(false);
    setMentions((list) => (list.some((m) => m.kind === item.kind && m.id === item.id) ? list : [...list, item]));
  }, []);
  const removeMention = useCallback((item: MentionItem) => setMentions((list) => list.filter((m) => !(m.kind === item.kind && m.id === item.id))), []);

  useEffect(() => {
    if (!pendingMention) return;
    const item = chatRequestStore.getState().takePendingMention();
    if (item) addMention(item);
  }, [pendingMention, addMention]);

  const continueRef = useRef(onContinue);
  continueRef.current = onContinue;
  useEffect(() => {
    if (!continueRequest || continueRequest.tick <= handledContinueTick || streaming) return;
    if (continueRequest.documentId !== documentId) return;
    handledContinueTick = continueRequest.tick;
    continueRef.current(continueRequest);
  }, [continueRequest, documentId, streaming]);

  const base = useMemo(
    () => baseContext({ surface: effectiveSurface, document: documentId ? { id: documentId, title: documentTitle } : null }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [key, documentId, documentTitle],
  );
  const context: ChatContext = useMemo(() => chatContext(base, mentions, wholeLibrary), [base, mentions, wholeLibrary]);
  // The anchor belongs to the document it was taken from.
  const liveAnchor = anchor && anchor.documentId === documentId ? anchor : null;

  return {
    context,
    label: wholeLibrary ? t("cowriter.scope.library") : scopeLabel(context, t),
    currentLabel: scopeLabel(base, t),
    canWiden: base.kind !== "library",
    wholeLibrary,
    setWholeLibrary: (value: boolean) => {
      setWholeLibrary(value);
      if (value) setMentions([]);
    },
    mentions,
    /** Everything the next message is about already: the surface's own items and the mentions. */
    attached: [...(base.refs ?? []), ...mentions] as MentionItem[],
    addMention,
    removeMention,
    anchor: liveAnchor,
    clearAnchor: () => chatRequestStore.getState().setChatAnchor(null),
    /** After a send: mentions and the library choice are used up. */
    resetAfterSend: () => {
      setMentions([]);
      setWholeLibrary(false);
    },
  };
}
