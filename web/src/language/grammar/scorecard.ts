// One score card of the open document, from the grammar check, readability, citations,
// the authorship checklist and the review checks; the inspector's hero averages it.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { useEditorStore } from "../../editor/editorStore.ts";
import { useReadability } from "../readability/readabilityStore.ts";
import type { Readability } from "../readability/readability.ts";
import { grammarScanStore, idleView } from "./grammarScanStore.ts";
import type { GrammarPhase } from "./grammarController.ts";

export const REVIEW_CHECK_IDS = ["proofread", "source_quality", "peer_review", "citation_gaps", "tone", "claim_confidence"] as const;
export type ReviewCheckId = (typeof REVIEW_CHECK_IDS)[number];
export type ReviewStatus = "not_run" | "pending" | "running" | "completed" | "failed" | "cancelled";

export interface ReviewCheck {
  id: ReviewCheckId;
  status: ReviewStatus;
  score: number | null;
  findings: number;
  stale: boolean;
}

export interface Scorecard {
  words: number;
  grammar: { score: number | null; issues: number; checked: boolean };
  clarity: { score: number | null; hardSentences: number; weakWords: number; grade: number; gradeLabel: Readability["gradeLabel"] | null };
  citations: { count: number };
  certificate: { percent: number; done: number; total: number } | null;
  review: { checks: ReviewCheck[]; completed: number; total: number };
}

export function grammarScore(phase: GrammarPhase, issues: number, words: number): number | null {
  if (phase !== "ok" || words <= 0) return null;
  const perHundred = (issues / words) * 100;
  return Math.min(100, Math.max(0, Math.round(100 - 8 * perHundred)));
}

export function clarityScore(r: Pick<Readability, "sentences" | "hardSentences" | "veryHardSentences"> | null): number | null {
  if (!r || r.sentences === 0) return null;
  const penalty = Math.min(r.sentences, 0.5 * r.hardSentences.length + r.veryHardSentences.length);
  return Math.round(100 * (1 - penalty / r.sentences));
}

/** The average of every score that exists, rounded; null when none does. */
export function overallScore(card: Scorecard): { score: number | null; count: number } {
  const scores = [
    card.grammar.score,
    card.clarity.score,
    card.certificate?.percent ?? null,
    ...card.review.checks.filter((c) => c.status === "completed" && c.score !== null).map((c) => c.score),
  ].filter((s): s is number => s !== null);
  if (scores.length === 0) return { score: null, count: 0 };
  return { score: Math.round(scores.reduce((a, b) => a + b, 0) / scores.length), count: scores.length };
}

export type ScoreTone = "muted" | "success" | "warning" | "destructive";

export function scoreTone(score: number | null): ScoreTone {
  if (score === null) return "muted";
  return score >= 80 ? "success" : score >= 50 ? "warning" : "destructive";
}

/**
 * The authorship checklist's readiness and the document's review runs. Neither tool
 * exists yet: both answer "nothing" until they report here.
 */
export function useCertificateReadiness(_documentId: string | null): Scorecard["certificate"] {
  return null;
}

export function useReviewChecks(_documentId: string | null): ReviewCheck[] {
  return REVIEW_CHECK_IDS.map((id) => ({ id, status: "not_run", score: null, findings: 0, stale: false }));
}

function citationCount(): number {
  const editor = grammarScanStore.getState().editor;
  if (!editor || editor.isDestroyed) return 0;
  let n = 0;
  editor.state.doc.descendants((node) => {
    if (node.type.name === "citation") n++;
    return !node.isTextblock || node.childCount > 0;
  });
  return n;
}

export function useDocumentScorecard(): Scorecard {
  const words = useEditorStore((s) => s.wordCount);
  const documentId = useEditorStore((s) => s.documentId);
  const controller = grammarScanStore((s) => s.controller);
  const view = useStore(controller?.view ?? idleView);
  const readability = useReadability();
  const certificate = useCertificateReadiness(documentId);
  const checks = useReviewChecks(documentId);
  const [citations, setCitations] = useState(0);
  useEffect(() => setCitations(citationCount()), [readability]);
  const issues = view.matches.length;
  return {
    words,
    grammar: { score: grammarScore(view.phase, issues, words), issues, checked: view.phase === "ok" },
    clarity: {
      score: clarityScore(readability),
      hardSentences: (readability?.hardSentences.length ?? 0) + (readability?.veryHardSentences.length ?? 0),
      weakWords: readability?.weakeners.length ?? 0,
      grade: readability?.grade ?? 0,
      gradeLabel: readability?.gradeLabel ?? null,
    },
    citations: { count: citations },
    certificate,
    review: { checks, completed: checks.filter((c) => c.status === "completed").length, total: checks.length },
  };
}
