// What the translate panel sends and how a chosen variant reaches the document. A
// variant replaces its source as a proposed edit the writer accepts; "Insert below"
// writes at once, tagged as the translator's. Neither acts when the source text was
// edited after the translation, or the document, editor or writer changed.
import type { Editor } from "@tiptap/core";
import { AUTO_LANGUAGE } from "../../core/i18n/languages.ts";
import { authorshipMeta } from "../../editor/core/transactionMeta.ts";
import { documentPlainText, textBetween } from "../../editor/core/plainText.ts";
import { markdownSegments, posToProjectionOffset } from "../../editor/proposedEdits/markdownProjection.ts";
import type { EditBatch } from "../../editor/proposedEdits/types.ts";
import { direction, languageCode, sentenceContextOf, type Direction } from "./translation.ts";
import { requestTypeOf, type TranslateRequest, type TranslateResult } from "./translateClient.ts";

export interface PanelLanguages {
  /** The profile's native language ("" when none or "other"). */
  native: string;
  /** The profile's target language ("" when none). */
  profileTarget: string;
  panelSource: string;
  panelTarget: string;
}

export interface PanelDirection {
  pair: Direction | null;
  effectiveTarget: string;
  source: string | undefined;
}

/** The pair the text goes in, the effective target, and the source to send (undefined: detect). */
export function panelDirection(text: string, languages: PanelLanguages): PanelDirection {
  const native = languageCode(languages.native);
  const pair = languages.panelSource === AUTO_LANGUAGE && native && languages.profileTarget ? direction(text, native, languageCode(languages.profileTarget)) : null;
  const effectiveTarget = pair?.target ?? languages.panelTarget;
  let source: string | undefined;
  if (pair) source = pair.source;
  else if (languages.panelSource === AUTO_LANGUAGE) source = native && native !== effectiveTarget ? native : undefined;
  else source = languages.panelSource;
  return { pair, effectiveTarget, source };
}

export interface RunRange {
  from: number;
  to: number;
}

export function panelRequest(
  text: string,
  languages: PanelLanguages,
  options: { documentId: string | null; context: string },
): { request: TranslateRequest; direction: PanelDirection } {
  const dir = panelDirection(text, languages);
  const type = requestTypeOf(text);
  const word = type === "word";
  const request: TranslateRequest = {
    text,
    ...(dir.source ? { source_language: dir.source } : {}),
    target_language: dir.effectiveTarget,
    request_type: type,
    include_variants: word,
    include_reverse_check: !word,
    variants: word ? 20 : 1,
    ...(options.context ? { context: options.context } : {}),
    ...(options.documentId ? { document_id: options.documentId } : {}),
  };
  return { request, direction: dir };
}

/** The context of a panel run: the sentence around the range, when there is one. */
export function runContext(editor: Editor | null, range: RunRange | null): string {
  if (!editor || editor.isDestroyed || !range || range.from === range.to) return "";
  return sentenceContextOf(editor.state.doc, range);
}

/** What the newest run kept, to check a variant against before it touches the document. */
export interface LastResult {
  owner: string | null;
  documentId: string | null;
  editor: Editor;
  from: number;
  to: number;
  sourceText: string;
  editorText: string;
  answer: TranslateResult;
}

export interface ApplyContext {
  owner: string | null;
  documentId: string | null;
  editor: Editor | null;
  onDocument: boolean;
  shownAnswer: TranslateResult | null;
}

export type ApplyOutcome = "proposed" | "inserted" | "refused";

/** Whether the kept run may still act on the document: same writer, document, editor, text. */
export function stillApplies(last: LastResult | null, context: ApplyContext, variantText: string): last is LastResult {
  if (!last || !context.editor || last.editor !== context.editor || context.editor.isDestroyed) return false;
  if (last.owner !== context.owner || last.documentId !== context.documentId || !context.onDocument) return false;
  if (!context.editor.isEditable || context.shownAnswer !== last.answer || variantText.trim() === "") return false;
  if (!last.answer.variants.some((v) => v.text === variantText)) return false;
  const doc = context.editor.state.doc;
  if (last.to > doc.content.size || last.from < 0) return false;
  if (last.from !== last.to) return textBetween(doc, last.from, last.to, "\n").trim() === last.sourceText.trim();
  return documentPlainText(doc) === last.editorText;
}

/** Replaces the kept range with the variant as a proposed edit, or inserts it at the caret without a range. */
export function replaceWithVariant(last: LastResult | null, context: ApplyContext, variantText: string): ApplyOutcome {
  if (!stillApplies(last, context, variantText)) return "refused";
  const editor = last.editor;
  if (last.from === last.to) {
    editor.view.dispatch(editor.state.tr.insertText(variantText.trim(), last.from).setMeta(authorshipMeta("translator"), true));
    return "inserted";
  }
  const projection = markdownSegments(editor.state.doc);
  const from = posToProjectionOffset(projection, last.from);
  const to = posToProjectionOffset(projection, last.to);
  if (to <= from) return "refused";
  const batchId = `translate_${Date.now().toString(36)}`;
  const batch: EditBatch = {
    batchId,
    documentRevision: 0,
    summary: "Apply translation",
    source: "translator",
    ...(last.documentId ? { documentId: last.documentId } : {}),
    edits: [
      {
        id: `${batchId}_0`,
        kind: "replace",
        offsetBasis: "markdown",
        from,
        to,
        text: variantText.trim(),
        reason: "translation",
        anchorHint: projection.text.slice(from, to).slice(0, 20),
      },
    ],
  };
  editor.commands.addCowriterEditBatch(batch);
  return "proposed";
}

/**
 * Keeps the source and puts the translation on a new line under it (at the caret
 * without a range). The source is left in place rather than rewritten, so a selection
 * across blocks keeps its structure.
 */
export function insertBelow(last: LastResult | null, context: ApplyContext, variantText: string): ApplyOutcome {
  if (!stillApplies(last, context, variantText)) return "refused";
  const editor = last.editor;
  const { schema } = editor.state;
  const lineBreak = schema.nodes.hardBreak?.create();
  const pieces = [...(lineBreak ? [lineBreak] : [schema.text(" ")]), schema.text(variantText.trim())];
  editor.view.dispatch(editor.state.tr.insert(last.to, pieces).setMeta(authorshipMeta("translator"), true));
  return "inserted";
}
