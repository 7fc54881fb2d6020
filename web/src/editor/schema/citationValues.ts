// Validation of the values a citation carries in the stored HTML.
import { codePointLength } from "./textLimits.ts";

const LOCATOR = /^[1-9]\d{0,5}(?:[–-][1-9]\d{0,5})?$/;
// "p. 12)" and "pp. 4–5)" anywhere; a bare ", 12)" only right after the year, so
// that "(Lee, 2020)" does not read its year as a page.
const RENDERED_LOCATOR = /(?:p\.|pp\.|, (?:\d{4}[a-z]?|n\.d\.),) ([1-9]\d{0,5}(?:[–-][1-9]\d{0,5})?)\)$/;
const QUOTE_SOURCE_ID = /^[A-Za-z0-9_-]{1,128}$/;
const MAX_QUOTE_PAGE = 100000;
const MAX_QUOTE_TEXT = 16000;

export function isValidPageLocator(value: unknown): value is string {
  return typeof value === "string" && LOCATOR.test(value);
}

/** The locator an APA 7 rendered text ends with, as in "(Lee, 2020, p. 12)". */
export function locatorFromRendered(rendered: string): string | null {
  const m = RENDERED_LOCATOR.exec(rendered);
  return m ? m[1]! : null;
}

export interface CitationQuote {
  quoteSourceId: string;
  quotePage: number;
  quotePageEnd: number | null;
  quoteText: string;
}

function wholeNumber(value: unknown): number | null {
  if (typeof value === "number") return Number.isInteger(value) ? value : null;
  if (typeof value === "string" && /^\d+$/.test(value.trim())) return Number(value.trim());
  return null;
}

/** A quote is kept only when every part of it is valid; otherwise none of it is. */
export function validQuote(source: unknown, page: unknown, pageEnd: unknown, text: unknown): CitationQuote | null {
  if (typeof source !== "string" || !QUOTE_SOURCE_ID.test(source)) return null;
  const p = wholeNumber(page);
  if (p === null || p < 1 || p > MAX_QUOTE_PAGE) return null;
  let end: number | null = null;
  if (pageEnd !== null && pageEnd !== undefined && pageEnd !== "") {
    end = wholeNumber(pageEnd);
    if (end === null || end < p || end > MAX_QUOTE_PAGE) return null;
  }
  if (typeof text !== "string" || text.trim() === "" || codePointLength(text) > MAX_QUOTE_TEXT) return null;
  return { quoteSourceId: source, quotePage: p, quotePageEnd: end, quoteText: text };
}
