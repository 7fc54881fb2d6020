// Three free grammar fixes per document while a one-day pass is on offer to the writer:
// after them a fix opens the offer instead of changing the text. Counted per document
// in this browser; a document under 150 words is never gated.
import { useMemo } from "react";
import { create } from "zustand";
import { firstReviewStore, useOneDayPass } from "../../billing/index.ts";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { runtimeSwitch } from "../../core/flags/runtimeConfig.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { useEditorStore } from "../../editor/editorStore.ts";
import type { GrammarController } from "./grammarController.ts";
import type { GrammarMatch } from "./scanText.ts";

export const FREE_FIXES = 3;
export const GATE_MIN_WORDS = 150;

const storageKey = (documentId: string) => `kestro.documentCheck.fixes.${documentId}`;

export function readStoredFixes(documentId: string): number {
  try {
    const raw = localStorage.getItem(storageKey(documentId));
    const n = raw !== null && /^\d+$/.test(raw) ? Number(raw) : 0;
    return Number.isSafeInteger(n) && n > 0 ? n : 0;
  } catch {
    return 0;
  }
}

interface GateState {
  fixes: Record<string, number>;
  requests: number;
  /** Per document, the request count when the writer dismissed the offer. */
  dismissedAt: Record<string, number>;
}

export const documentCheckStore = create<GateState>()(() => ({ fixes: {}, requests: 0, dismissedAt: {} }));

export function fixesOf(documentId: string): number {
  return documentCheckStore.getState().fixes[documentId] ?? readStoredFixes(documentId);
}

function countFix(documentId: string): void {
  const next = fixesOf(documentId) + 1;
  documentCheckStore.setState((s) => ({ fixes: { ...s.fixes, [documentId]: next } }));
  try {
    localStorage.setItem(storageKey(documentId), String(next));
  } catch {
    // Storage refused: the count still holds for this page.
  }
}

/** The offer is wanted: a finished first review steps aside and the grammar panel shows the card. */
export function requestOffer(): void {
  if (firstReviewStore.getState().state === "ready") firstReviewStore.setState({ state: "not_running" });
  documentCheckStore.setState((s) => ({ requests: s.requests + 1 }));
  uiStore.getState().setRightPanel("grammar");
}

export function dismissOffer(documentId: string): void {
  documentCheckStore.setState((s) => ({ dismissedAt: { ...s.dismissedAt, [documentId]: s.requests } }));
}

export interface GateDecision {
  gated: boolean;
  freeLeft: number;
  locked: boolean;
}

export function gateDecision(input: { hasOffer: boolean; documentId: string | null; words: number; fixes: number }): GateDecision {
  const gated = input.hasOffer && input.documentId !== null && input.words >= GATE_MIN_WORDS;
  const freeLeft = Math.max(0, FREE_FIXES - input.fixes);
  return { gated, freeLeft, locked: gated && freeLeft === 0 };
}

/** What the panel and the popover act through: the controller with the gate in front. */
export interface GatedGrammar extends GateDecision {
  /** The matches as shown: without replacements while locked. */
  display(matches: readonly GrammarMatch[]): GrammarMatch[];
  applyFix(match: GrammarMatch, replacement?: string): void;
  fixAll(): void;
}

export function gateController(controller: GrammarController | null, decision: GateDecision, documentId: string | null): GatedGrammar {
  return {
    ...decision,
    display: (matches) => (decision.locked ? matches.map((m) => ({ ...m, replacements: [] })) : [...matches]),
    applyFix(match, replacement) {
      if (!controller) return;
      if (decision.locked) return requestOffer();
      controller.applyFix(match, replacement);
      if (decision.gated && documentId) countFix(documentId);
    },
    fixAll() {
      if (!controller) return;
      if (decision.gated) return requestOffer();
      controller.fixAll();
    },
  };
}

export function usePassOffer() {
  const pass = useOneDayPass();
  const checkoutEnabled = runtimeSwitch(useRuntimeConfig(), "checkoutEnabled");
  return checkoutEnabled ? pass : null;
}

export function useDocumentCheckGate(controller: GrammarController | null): GatedGrammar {
  const offer = usePassOffer();
  const documentId = useEditorStore((s) => s.documentId);
  const words = useEditorStore((s) => s.wordCount);
  const stored = documentCheckStore((s) => (documentId ? s.fixes[documentId] : undefined));
  const fixes = documentId ? (stored ?? readStoredFixes(documentId)) : 0;
  const hasOffer = offer !== null;
  return useMemo(
    () => gateController(controller, gateDecision({ hasOffer, documentId, words, fixes }), documentId),
    [controller, hasOffer, documentId, words, fixes],
  );
}
