// Restyling a document's citations: the page locators its nodes carry go to the server
// with the new format, and the answer is applied only to the document and editor that
// asked — a writer who switched documents meanwhile keeps the new one untouched.
import type { Editor } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { isValidPageLocator } from "../../editor/schema/citationValues.ts";
import type { CitationUpdate } from "../../editor/citations/index.ts";
import type { Citation, Occurrence } from "../citationsApi.ts";

/** Each (citation, page) pair the document's nodes cite, once, in document order. */
export function pageLocators(doc: PMNode): Array<{ citationId: string; page: string }> {
  const seen = new Set<string>();
  const out: Array<{ citationId: string; page: string }> = [];
  doc.descendants((node) => {
    if (node.type.name !== "citation") return true;
    const id = node.attrs.citationId as string | null;
    const page = node.attrs.pageLocator as string | null;
    if (!id || !isValidPageLocator(page)) return false;
    const key = `${id}\u0000${page}`;
    if (!seen.has(key)) {
      seen.add(key);
      out.push({ citationId: id, page });
    }
    return false;
  });
  return out;
}

/** The update map of a reformat answer: each visible citation's forms, and its forms at each page. */
export function updateMap(citations: readonly Citation[], occurrences: readonly Occurrence[] = []): Record<string, CitationUpdate> {
  const map: Record<string, CitationUpdate> = {};
  for (const c of citations) {
    if (c.redacted || !c.inTextCitation) continue;
    map[c.id] = { rendered: c.inTextCitation, format: c.citationFormat, narrative: c.inTextNarrative ?? null };
  }
  for (const o of occurrences) {
    const entry = map[o.citationId];
    if (!entry) continue;
    entry.locators = { ...(entry.locators ?? {}), [o.page]: { rendered: o.rendered, narrative: o.narrative ?? null } };
  }
  return map;
}

export interface EditorContext {
  documentId: string | null;
  editor: Editor | null;
}

/** Applies the answer only to the same, living editor of the same document. */
export function applyIfSame(started: EditorContext, now: EditorContext, map: Record<string, CitationUpdate>): boolean {
  if (!started.editor || started.editor !== now.editor || started.documentId !== now.documentId || started.editor.isDestroyed) return false;
  return started.editor.commands.updateCitationsInDocument(map);
}
