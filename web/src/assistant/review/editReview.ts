// What accepting proposed edits does beyond the editor command: report the use to the
// get-started checklist, offer a grammar check as the next step once per document,
// and turn plain text that matches the document's citations back into citation nodes.
// Rejecting only runs the editor command.
import type { Editor } from "@tiptap/core";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { t } from "../../core/i18n/t.ts";
import { reportChecklistAction, type ChecklistReport } from "../../core/onboarding/checklistReport.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { getCowriterBatchSources, getShownCowriterEdits, type ShownEditView } from "../../editor/proposedEdits/cowriterDiffPlugin.ts";
import { materializeTextCitations } from "../../editor/citations/citationMarkers.ts";
import { nextStepStore } from "./nextStepStore.ts";

const LOG_PREFIX = "[cowriter]";

export interface AcceptedEdit {
  edit: ShownEditView["edit"];
  /** The batch's source; "cowriter" when the batch named none. */
  source: string;
}

export interface ReviewContext {
  /** The document the editor shows. */
  documentId: string | null;
}

export interface ReviewEffects {
  report: (report: ChecklistReport) => void;
  offerNextStep: (documentId: string, accepted: readonly AcceptedEdit[]) => void;
  materializeCitations: (editor: Editor) => void;
}

/** The checklist reports for one accepted set: one per kind of use present. */
export function usageReports(accepted: readonly AcceptedEdit[]): ChecklistReport[] {
  const cowriter = accepted.filter((a) => a.source === "cowriter").length;
  const paraphrase = accepted.filter((a) => a.source === "paraphrase");
  const humanize = paraphrase.filter((a) => /humanize/i.test(a.edit.reason ?? "")).length;
  const reports: ChecklistReport[] = [];
  if (cowriter > 0) reports.push({ action: "cowriter_edit_applied", editCount: cowriter });
  if (humanize > 0) reports.push({ action: "humanize_applied" });
  if (paraphrase.length - humanize > 0) reports.push({ action: "paraphrase_applied" });
  return reports;
}

function accepted(editor: Editor, views: readonly ShownEditView[]): AcceptedEdit[] {
  const sources = getCowriterBatchSources(editor.state);
  return views.map((view) => ({ edit: view.edit, source: sources.get(view.batchId) ?? "cowriter" }));
}

function offerGrammarCheck(documentId: string, acceptedEdits: readonly AcceptedEdit[]): void {
  try {
    if (!acceptedEdits.some((a) => a.source === "cowriter" || a.source === "translator")) return;
    if (!nextStepStore.getState().markShown(documentId)) return;
    trackEvent("next_step.shown", { userId: authStore.getState().user?.id ?? null });
    addNotification({
      type: "info",
      title: t("next_step.grammar.message"),
      action: {
        label: t("next_step.grammar.action"),
        onClick: () => {
          trackEvent("next_step.clicked", { userId: authStore.getState().user?.id ?? null });
          uiStore.getState().setRightPanel("grammar");
        },
      },
    });
  } catch (error) {
    console.error(`${LOG_PREFIX} next-step toast failed`, error);
  }
}

function materializeCitations(editor: Editor): void {
  try {
    materializeTextCitations(editor);
  } catch (error) {
    console.error(`${LOG_PREFIX} materializeTextCitations failed`, error);
  }
}

export const defaultReviewEffects: ReviewEffects = {
  report: (report) => void reportChecklistAction(report),
  offerNextStep: offerGrammarCheck,
  materializeCitations,
};

function afterAccept(
  editor: Editor,
  effects: ReviewEffects,
  context: ReviewContext,
  acceptedEdits: readonly AcceptedEdit[],
  offer: boolean,
): void {
  for (const report of usageReports(acceptedEdits)) effects.report(report);
  if (offer && context.documentId && acceptedEdits.length > 0) effects.offerNextStep(context.documentId, acceptedEdits);
  effects.materializeCitations(editor);
}

/** Accepts one pending edit; answers whether it applied. */
export function acceptEdit(editor: Editor, id: string, context: ReviewContext, effects: ReviewEffects = defaultReviewEffects): boolean {
  const view = getShownCowriterEdits(editor.state).find((e) => e.id === id);
  const acceptedEdits = view ? accepted(editor, [view]) : [];
  let applied = false;
  try {
    applied = editor.commands.acceptCowriterEdit(id);
  } catch (error) {
    console.error(`${LOG_PREFIX} acceptCowriterEdit failed`, error);
  }
  if (applied && view) {
    const stillPending = getShownCowriterEdits(editor.state).some((e) => e.status === "pending");
    afterAccept(editor, effects, context, acceptedEdits, !stillPending);
  }
  return applied;
}

/** Accepts every pending edit in one step (stale ones are dropped); answers whether anything was shown. */
export function acceptAllEdits(editor: Editor, context: ReviewContext, effects: ReviewEffects = defaultReviewEffects): boolean {
  const shown = getShownCowriterEdits(editor.state);
  const pending = accepted(
    editor,
    shown.filter((e) => e.status === "pending"),
  );
  let applied = false;
  try {
    applied = editor.commands.acceptAllCowriterEdits();
  } catch (error) {
    console.error(`${LOG_PREFIX} acceptAllCowriterEdits failed`, error);
  }
  if (applied) afterAccept(editor, effects, context, pending, true);
  return applied;
}

export function rejectEdit(editor: Editor, id: string): boolean {
  return editor.commands.rejectCowriterEdit(id);
}

export function rejectAllEdits(editor: Editor): boolean {
  return editor.commands.rejectAllCowriterEdits();
}
