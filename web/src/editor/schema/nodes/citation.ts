// Inline citation; its text is the rendered reference as the citation style wrote it.
import { Node } from "@tiptap/core";
import { safeMergeAttributes } from "../safeMergeAttributes.ts";
import { isValidPageLocator, locatorFromRendered, validQuote } from "../citationValues.ts";

export type CitationForm = "parenthetical" | "narrative";

export interface CitationAttrs {
  citationId: string | null;
  format: string;
  rendered: string;
  form: CitationForm;
  pageLocator: string | null;
  quoteSourceId: string | null;
  quotePage: number | null;
  quotePageEnd: number | null;
  quoteText: string | null;
}

export function parseCitation(el: HTMLElement): CitationAttrs {
  const format = el.getAttribute("data-cite-format") || "APA7";
  const rendered = el.textContent ?? "";
  const storedPage = el.getAttribute("data-cite-page");
  let pageLocator: string | null = isValidPageLocator(storedPage) ? storedPage : null;
  if (!pageLocator && format === "APA7") pageLocator = locatorFromRendered(rendered);
  const quote = validQuote(
    el.getAttribute("data-cite-quote-source"),
    el.getAttribute("data-cite-quote-page"),
    el.getAttribute("data-cite-quote-page-end"),
    el.getAttribute("data-cite-quote-text"),
  );
  return {
    citationId: el.getAttribute("data-kestro-citation") || null,
    format,
    rendered,
    form: el.getAttribute("data-cite-form") === "narrative" ? "narrative" : "parenthetical",
    pageLocator,
    quoteSourceId: quote?.quoteSourceId ?? null,
    quotePage: quote?.quotePage ?? null,
    quotePageEnd: quote?.quotePageEnd ?? null,
    quoteText: quote?.quoteText ?? null,
  };
}

export function citationHtmlAttributes(a: CitationAttrs): Record<string, unknown> {
  const quote = validQuote(a.quoteSourceId, a.quotePage, a.quotePageEnd, a.quoteText);
  return safeMergeAttributes(
    { "data-kestro-citation": a.citationId ?? "", "data-cite-format": a.format },
    isValidPageLocator(a.pageLocator) ? { "data-cite-page": a.pageLocator } : null,
    a.form === "narrative" ? { "data-cite-form": "narrative" } : null,
    quote
      ? safeMergeAttributes(
          { "data-cite-quote-source": quote.quoteSourceId, "data-cite-quote-page": String(quote.quotePage) },
          quote.quotePageEnd !== null && quote.quotePageEnd > quote.quotePage
            ? { "data-cite-quote-page-end": String(quote.quotePageEnd) }
            : null,
          { "data-cite-quote-text": quote.quoteText },
        )
      : null,
    { class: "kestro-cite", spellcheck: "false", contenteditable: "false" },
  );
}

export const Citation = Node.create({
  name: "citation",
  group: "inline",
  inline: true,
  atom: true,
  selectable: true,
  draggable: true,

  addAttributes() {
    return {
      citationId: { default: null, rendered: false },
      format: { default: "APA7", rendered: false },
      rendered: { default: "", rendered: false },
      form: { default: "parenthetical", rendered: false },
      pageLocator: { default: null, rendered: false },
      quoteSourceId: { default: null, rendered: false },
      quotePage: { default: null, rendered: false },
      quotePageEnd: { default: null, rendered: false },
      quoteText: { default: null, rendered: false },
    };
  },

  parseHTML() {
    return [{ tag: "span[data-kestro-citation]", getAttrs: (el) => parseCitation(el as HTMLElement) }];
  },

  renderHTML({ node }) {
    const a = node.attrs as CitationAttrs;
    return ["span", citationHtmlAttributes(a), a.rendered ?? ""];
  },

  renderText({ node }) {
    return (node.attrs as CitationAttrs).rendered ?? "";
  },
});
