// Plans of the stand-in's assistant: "/plan", "/outline" and plan mode propose 3–4 steps
// drawn from the document's headings; executing them streams one step after another,
// each rewriting one sentence of the sent snapshot as a search block. Tests steer the
// execution (a failing step, a skipped one, a pause that is honoured at the next step
// boundary or never confirmed, steps whose results are only prepared) and read the log
// of execute requests. What happened is saved with the plan's message, as `execution`.
import { randomUUID } from "node:crypto";
import type { ScriptStep } from "./assistant.ts";

export interface PlanStep {
  id: string;
  title: string;
  details?: string;
}

export interface SavedPlan {
  steps: PlanStep[];
  summary?: string;
  execution?: {
    approvedStepIds: string[];
    paused: boolean;
    steps: Record<string, { status: string; title?: string; documentId?: string; hasChanges?: boolean }>;
    instructions: Record<string, { title: string }>;
  };
}

export interface PlanControls {
  failSteps: string[];
  skipSteps: string[];
  prepareSteps: string[];
  /** A pause is acknowledged but never honoured (no "plan_paused"). */
  ignorePause: boolean;
  /** What a saved result says about the document it was computed on. */
  resultMatches: boolean;
  stepDelayMs: number;
}

export const defaultPlanControls = (): PlanControls => ({
  failSteps: [],
  skipSteps: [],
  prepareSteps: [],
  ignorePause: false,
  resultMatches: true,
  stepDelayMs: 250,
});

const PADDING = ["Tighten the introduction", "Smooth the transitions between paragraphs", "Strengthen the conclusion", "Check terms for consistency"];

/** The headings of a Markdown snapshot (a message's) or of a plain one (short lines without a full stop). */
export function headingsOf(snapshot: string): string[] {
  const lines = snapshot.split("\n").map((l) => l.trim()).filter(Boolean);
  const marked = lines.filter((l) => /^#{1,6}\s/.test(l)).map((l) => l.replace(/^#+\s*/, ""));
  return marked;
}

/** 3–4 steps: one per heading (up to four), padded with general revisions. */
export function proposePlanSteps(snapshot: string): PlanStep[] {
  const titles = headingsOf(snapshot).slice(0, 4).map((h) => `Revise “${h.slice(0, 60)}”`);
  for (const extra of PADDING) {
    if (titles.length >= 3) break;
    titles.push(extra);
  }
  return titles.map((title, i) => ({ id: `step-${i + 1}`, title, details: i === 0 ? "Make each sentence carry one idea." : "Keep the writer’s terms and voice." }));
}

/** The events of a proposing run: the plan tool, then the plan the card shows. */
export function proposePlanScript(snapshot: string, kind: "plan" | "outline"): ScriptStep[] {
  const steps = proposePlanSteps(snapshot);
  const messageId = "msg_" + randomUUID().slice(0, 12);
  const callId = "call_" + randomUUID().slice(0, 8);
  const plan: SavedPlan = { steps, summary: kind === "outline" ? "An outline built from your headings" : "A revision plan for this document" };
  return [
    { event: { type: "thinking", text: "Read the headings and propose steps before changing anything." } },
    { event: { type: "tool_call", callId, tool: "propose_plan", args: { stepCount: steps.length } } },
    { event: { type: "tool_result", callId, ok: true, data: { steps: steps.length } } },
    { event: { type: "text_delta", text: `Here is a plan in ${steps.length} steps. Untick what you do not want, then run it.` } },
    { event: { type: "plan", messageId, plan } },
  ];
}

/** The sentences of a snapshot that a step may rewrite: full sentences, never headings. */
function sentencesOf(snapshot: string): string[] {
  const out: string[] = [];
  for (const m of snapshot.matchAll(/[^\n.!?]+[.!?]/g)) {
    const s = m[0].trim();
    if (s.length >= 12 && !/^[#*>|]/.test(s)) out.push(s);
  }
  return out;
}

/** One step's batch: the step's own sentence of the snapshot, rewritten with a clearer lead-in. */
export function stepBatch(step: PlanStep, index: number, snapshot: string, documentId: string | null) {
  const sentences = sentencesOf(snapshot);
  const sentence = sentences[index % Math.max(1, sentences.length)];
  const blocks = sentence
    ? [{ id: `${step.id}-s1`, searchContent: sentence, replaceContent: `Notably, ${sentence.charAt(0).toLowerCase()}${sentence.slice(1)}`, reason: step.title }]
    : [];
  return {
    batchId: `plan_${step.id}_${randomUUID().slice(0, 8)}`,
    documentRevision: 0,
    ...(documentId ? { documentId } : {}),
    summary: step.title,
    edits: [],
    searchReplaceBlocks: blocks,
  };
}
