// The review hook over one editor: the shown proposed edits (refreshed after every
// transaction, but re-rendered only when the set or a status changes, so typing
// beside a long pending batch costs no React work), accept and reject, and the
// auto-accept countdown.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Editor } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { useStore } from "zustand";
import { uiStore } from "../../core/ui/uiStore.ts";
import { getShownCowriterEdits, type ShownEditView } from "../../editor/proposedEdits/cowriterDiffPlugin.ts";
import type { EditBatch } from "../../editor/proposedEdits/types.ts";
import { cowriterStore } from "../cowriterStore.ts";
import { AutoAcceptCountdown } from "./autoAcceptCountdown.ts";
import { acceptAllEdits, acceptEdit, rejectAllEdits, rejectEdit } from "./editReview.ts";

function signature(edits: readonly ShownEditView[]): string {
  return edits.map((e) => `${e.id}\u0000${e.status}`).join("\u0001");
}

function surfaceIsDocument(documentId: string): boolean {
  const surface = uiStore.getState().activeSurface;
  return surface?.kind === "document" && surface.documentId === documentId;
}

export interface EditReview {
  edits: readonly ShownEditView[];
  pending: readonly ShownEditView[];
  hasPending: boolean;
  acceptEdit: (id: string) => boolean;
  rejectEdit: (id: string) => boolean;
  acceptAll: () => boolean;
  rejectAll: () => boolean;
  submitBatch: (batch: EditBatch) => boolean;
  /** Remaining milliseconds of the auto-accept countdown, or null. */
  countdownMs: number | null;
  autoAccept: boolean;
  /** The writer turned to the edits (pointing, focusing, opening the list). */
  stopCountdown: () => void;
  pauseOrResume: () => void;
}

export function useEditReview(editor: Editor, documentId: string): EditReview {
  const [edits, setEdits] = useState<readonly ShownEditView[]>(() => getShownCowriterEdits(editor.state));
  const [countdownMs, setCountdownMs] = useState<number | null>(null);
  const autoAccept = useStore(cowriterStore, (s) => s.autoAccept) === "on";
  const surfaceActive = useStore(uiStore, (s) => s.activeSurface?.kind === "document" && s.activeSurface.documentId === documentId);
  const context = useMemo(() => ({ documentId }), [documentId]);

  const countdownRef = useRef<AutoAcceptCountdown | null>(null);
  if (!countdownRef.current) {
    countdownRef.current = new AutoAcceptCountdown(() => {
      if (!editor.isDestroyed) acceptAllEdits(editor, context);
    }, setCountdownMs);
  }
  const countdown = countdownRef.current;

  const sync = useCallback(() => {
    if (editor.isDestroyed) return;
    const shown = getShownCowriterEdits(editor.state);
    countdown.sync({
      shownIds: shown.map((e) => e.id),
      hasPending: shown.some((e) => e.status === "pending"),
      autoAccept: cowriterStore.getState().autoAccept === "on",
      surfaceActive: surfaceIsDocument(documentId),
    });
    return shown;
  }, [editor, countdown, documentId]);

  useEffect(() => {
    let last = signature(getShownCowriterEdits(editor.state));
    const onTransaction = ({ transaction }: { transaction: Transaction }) => {
      const shown = sync();
      if (!shown) return;
      if (transaction.docChanged) countdown.cancel();
      const next = signature(shown);
      if (next !== last) {
        last = next;
        setEdits(shown);
      }
    };
    editor.on("transaction", onTransaction);
    setEdits(getShownCowriterEdits(editor.state));
    sync();
    return () => {
      editor.off("transaction", onTransaction);
    };
  }, [editor, sync, countdown]);

  useEffect(() => {
    sync();
  }, [autoAccept, surfaceActive, sync]);

  useEffect(() => () => countdown.dispose(), [countdown]);

  const pending = useMemo(() => edits.filter((e) => e.status === "pending"), [edits]);

  return {
    edits,
    pending,
    hasPending: pending.length > 0,
    acceptEdit: (id) => acceptEdit(editor, id, context),
    rejectEdit: (id) => rejectEdit(editor, id),
    acceptAll: () => acceptAllEdits(editor, context),
    rejectAll: () => rejectAllEdits(editor),
    submitBatch: (batch) => editor.commands.addCowriterEditBatch(batch),
    countdownMs,
    autoAccept,
    stopCountdown: () => countdown.cancel(),
    pauseOrResume: () => {
      const outcome = countdown.pauseOrResume({ autoAccept, surfaceActive: surfaceIsDocument(documentId), hasPending: pending.length > 0 });
      if (outcome === "toggle") cowriterStore.getState().toggleAutoAccept();
    },
  };
}
