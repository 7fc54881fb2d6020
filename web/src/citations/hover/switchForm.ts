// Switching a citation in the text between its parenthetical and narrative forms. A
// citation of a page needs that page's own texts from the server; the node is followed
// through edits made while the answer travels, and the answer is applied only when the
// node is still the same and the answer is about the same citation, page and style.
import type { Editor } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { nodeLocator } from "../../editor/citations/index.ts";
import type { Citation, Occurrence } from "../citationsApi.ts";

export type Form = "parenthetical" | "narrative";

export async function switchForm(
  editor: Editor,
  request: { documentId: string; citation: Pick<Citation, "id" | "inTextCitation" | "inTextNarrative">; pos: number; next: Form },
  fetchOccurrence: (body: { documentId: string; citationId: string; page: string }) => Promise<Occurrence>,
): Promise<boolean> {
  const { documentId, citation, pos, next } = request;
  const node = editor.state.doc.nodeAt(pos);
  if (!node || node.type.name !== "citation") return false;
  const locator = nodeLocator(node);
  if (!locator) {
    const text = next === "narrative" ? citation.inTextNarrative : citation.inTextCitation;
    return Boolean(text) && editor.commands.setCitationFormAt(pos, next, text!);
  }
  let tracked: number | null = pos;
  const follow = ({ transaction }: { transaction: Transaction }) => {
    if (tracked === null) return;
    const r = transaction.mapping.mapResult(tracked, 1);
    tracked = r.deleted ? null : r.pos;
  };
  editor.on("transaction", follow);
  try {
    const answer = await fetchOccurrence({ documentId, citationId: citation.id, page: locator });
    if (editor.isDestroyed || tracked === null) return false;
    const now = editor.state.doc.nodeAt(tracked);
    const unchanged = now?.type.name === "citation" && now.attrs.citationId === node.attrs.citationId && now.attrs.rendered === node.attrs.rendered && now.attrs.format === node.attrs.format;
    if (!unchanged || answer.citationId !== citation.id || answer.page !== locator || answer.format !== now.attrs.format) return false;
    const text = next === "narrative" ? answer.narrative : answer.rendered;
    return Boolean(text) && editor.commands.setCitationFormAt(tracked, next, text!);
  } finally {
    editor.off("transaction", follow);
  }
}
