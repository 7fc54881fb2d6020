// Putting an accepted suggestion in the text. Without cites it is one insertion; with
// cites each span becomes a citation node with a placeholder id, and the citations are
// made in parallel afterwards: each node then takes its real attributes or goes, and
// one toast tells of the failures.
import type { Mark, Node as PMNode } from "@tiptap/pm/model";
import { TextSelection } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";
import { authorshipMeta } from "../../editor/core/transactionMeta.ts";
import type { CiteSpan } from "./autocompleteApi.ts";
import type { GhostState } from "./ghostPlugin.ts";
import { newPendingId, pendingCitation, pendingFixup, setPending, type ResolvedCitation } from "./pendingCitations.ts";

/** Makes a citation of a library source for the document. */
export type CiteCall = (sourceId: string, body: { documentId: string }) => Promise<{ id: string; citationFormat?: string; inTextCitation?: string | null }>;

export interface AcceptDeps {
  documentId: string;
  cite: CiteCall | null;
  /** Called once per accept when any citation could not be made. */
  onCiteFailed(): void;
}

/** Where the suggestion goes: over the replaced run when there is one, else at the caret. */
export function acceptRange(ghost: Pick<GhostState, "replaceFrom"> & { from: number }): { from: number; to: number } {
  const from = ghost.replaceFrom !== null && ghost.replaceFrom < ghost.from ? ghost.replaceFrom : ghost.from;
  return { from, to: ghost.from };
}

function marksAt(view: EditorView, pos: number): readonly Mark[] {
  return view.state.storedMarks ?? view.state.doc.resolve(pos).marks();
}

export function acceptSuggestion(
  view: EditorView,
  ghost: Pick<GhostState, "replaceFrom"> & { from: number },
  text: string,
  cites: readonly CiteSpan[],
  deps: AcceptDeps,
): void {
  const { from, to } = acceptRange(ghost);
  const { schema } = view.state;
  const citationType = schema.nodes.citation;
  const usable = deps.cite !== null && citationType !== undefined ? cites : [];
  const marks = marksAt(view, ghost.from);
  const nodes: PMNode[] = [];
  const pending: Array<{ id: string; sourceId: string }> = [];
  let at = 0;
  const textPiece = (piece: string) => {
    if (piece !== "") nodes.push(schema.text(piece, marks));
  };
  for (const cite of usable) {
    textPiece(text.slice(at, cite.start));
    const id = newPendingId();
    setPending(id, { state: "waiting", dropSpaceBefore: text[cite.start - 1] === " " });
    pending.push({ id, sourceId: cite.sourceId });
    nodes.push(citationType!.create({ citationId: id, rendered: cite.label }));
    at = cite.end;
  }
  textPiece(text.slice(at));
  if (nodes.length === 0) return;

  const tr = view.state.tr.replaceWith(from, to, nodes);
  const size = nodes.reduce((sum, node) => sum + node.nodeSize, 0);
  tr.setSelection(TextSelection.create(tr.doc, from + size)).setMeta(authorshipMeta("autocomplete"), true).scrollIntoView();
  view.dispatch(tr);
  if (pending.length > 0 && deps.cite) void resolveCitations(view, pending, deps.cite, deps);
}

async function resolveCitations(view: EditorView, pending: Array<{ id: string; sourceId: string }>, cite: CiteCall, deps: AcceptDeps): Promise<void> {
  const outcomes = await Promise.all(
    pending.map(async ({ id, sourceId }) => {
      try {
        const record = await cite(sourceId, { documentId: deps.documentId });
        const attrs: ResolvedCitation = {
          citationId: record.id,
          format: record.citationFormat ?? "APA7",
          rendered: record.inTextCitation ?? "",
        };
        settle(view, id, { state: "resolved", attrs });
        return true;
      } catch {
        settle(view, id, { state: "failed" });
        return false;
      }
    }),
  );
  if (outcomes.includes(false)) deps.onCiteFailed();
}

function settle(view: EditorView, id: string, outcome: { state: "resolved"; attrs: ResolvedCitation } | { state: "failed" }): void {
  const { dropSpaceBefore } = pendingCitation(id);
  if (outcome.state === "resolved") {
    // An answer without a text keeps the label the suggestion showed.
    const rendered = outcome.attrs.rendered || renderedOf(view, id);
    setPending(id, { state: "resolved", dropSpaceBefore, attrs: { ...outcome.attrs, rendered } });
  } else {
    setPending(id, { state: "failed", dropSpaceBefore });
  }
  if (view.isDestroyed) return;
  const fixup = pendingFixup(view.state, null);
  if (fixup) view.dispatch(fixup);
}

function renderedOf(view: EditorView, id: string): string {
  let rendered = "";
  view.state.doc.descendants((node) => {
    if (node.type.name === "citation" && node.attrs.citationId === id) rendered = String(node.attrs.rendered ?? "");
    return rendered === "";
  });
  return rendered;
}
