// Shapes of a proposed-edit batch as the writing tools hand it to the editor.
// Offsets count in the Markdown projection of the document (see markdownSegments).

export type EditBatchSource = "cowriter" | "grammar" | "translator" | "paraphrase";

export type CowriterEditKind = "insert" | "replace" | "delete";

export interface CowriterEdit {
  /** Unique within its batch. */
  id: string;
  kind: CowriterEditKind;
  /** Insertion offset (insert). */
  at?: number;
  /** Replaced or deleted span (replace, delete). */
  from?: number;
  to?: number;
  /** Inserted or replacing text; may hold Markdown. */
  text?: string;
  reason?: string;
  /** Text just before an insertion point, or at the start of a replaced span. */
  anchorHint?: string;
  /** "markdown" on edits the server computed from the document snapshot. */
  offsetBasis?: "markdown";
}

export interface SearchReplaceBlock {
  id: string;
  /** "[ENTIRE_DOCUMENT]" stands for the whole text; empty means "append at the end". */
  searchContent: string;
  replaceContent: string;
  reason?: string;
}

export interface EditBatch {
  batchId: string;
  /** Revision the batch was made against (0 for batches made in the page); not compared here. */
  documentRevision?: number;
  source?: EditBatchSource | string;
  summary?: string;
  documentId?: string;
  edits?: CowriterEdit[];
  searchReplaceBlocks?: SearchReplaceBlock[];
}

export const ENTIRE_DOCUMENT = "[ENTIRE_DOCUMENT]";
