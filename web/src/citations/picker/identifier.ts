// What a writer pasted into the identifier field: a DOI, an arXiv id, a PubMed id, an
// ISBN or a web address, decided in that order. And the author field of the manual form.
import type { CitationPickerPrefill } from "../../editor/citations/index.ts";
import type { PersonName } from "../splitPersonName.ts";

export type IdentifierKind = "doi" | "arxiv" | "pubmed" | "isbn" | "url";

const DOI_LINK = /^(?:https?:\/\/)?(?:dx\.)?doi\.org\/10\.\d{4,}\//i;
const DOI = /^10\.\d{4,}\//;
const ARXIV_URL = /^(?:https?:\/\/)?(?:www\.)?arxiv\.org\/(?:abs|pdf)\//i;
const ARXIV_NEW = /^\d{4}\.\d{4,5}(?:v\d+)?$/;
const ARXIV_OLD = /^[a-z-]+(?:\.[A-Z]{2})?\/\d{7}(?:v\d+)?$/;
const PMID = /^pmid:?\s*\d+$/i;
const PUBMED_URL = /^(?:https?:\/\/)?(?:www\.)?(?:pubmed\.ncbi\.nlm\.nih\.gov|ncbi\.nlm\.nih\.gov\/pubmed)\/\d+/i;

export function identifierKind(input: string): IdentifierKind {
  const v = input.trim();
  if (DOI_LINK.test(v) || DOI.test(v)) return "doi";
  if (/^arxiv:/i.test(v) || ARXIV_URL.test(v) || ARXIV_NEW.test(v) || ARXIV_OLD.test(v)) return "arxiv";
  if (PMID.test(v) || PUBMED_URL.test(v)) return "pubmed";
  const isbn = v.replace(/^isbn:?\s*/i, "").replace(/[\s-]/g, "");
  if (/^\d{9}[\dX]$/.test(isbn) || /^\d{13}$/.test(isbn)) return "isbn";
  if (/^\d{1,8}$/.test(v)) return "pubmed";
  return "url";
}

export const isWebAddress = (text: string) => /^https?:\/\/\S+$/i.test(text.trim());

/** A dropped text that is a web address or a DOI, as the picker's prefill; null for anything else. */
export function droppedCitationPrefill(text: string): CitationPickerPrefill | null {
  const v = text.trim();
  if (!v || /\s/.test(v)) return null;
  if (identifierKind(v) === "doi") return { url: v, doi: v.replace(/^(?:https?:\/\/)?(?:dx\.)?doi\.org\//i, "") };
  return isWebAddress(v) ? { url: v } : null;
}

/**
 * The manual form's authors: "Last, First" or "First Last", separated by semicolons.
 * A missing part becomes "U" (last) or "•" (first); no author at all is "Unknown".
 */
export function parseManualAuthors(text: string): PersonName[] {
  const parts = text
    .split(";")
    .map((p) => p.trim())
    .filter(Boolean);
  if (parts.length === 0) return [{ last: "Unknown", first: "•" }];
  return parts.map((part) => {
    if (part.includes(",")) {
      const at = part.indexOf(",");
      const last = part.slice(0, at).trim();
      const first = part.slice(at + 1).trim();
      return { last: last || "U", first: first || "•" };
    }
    const words = part.split(/\s+/);
    const last = words.pop()!;
    return { last, first: words.join(" ") || "•" };
  });
}

/** Authors back into the manual form's text; the "•" placeholder is left out. */
export function formatManualAuthors(authors: readonly PersonName[]): string {
  return authors.map((a) => (a.first && a.first !== "•" ? `${a.last}, ${a.first}` : a.last)).join("; ");
}
