// Transaction metas that several editor mechanisms agree on.

/** Bookkeeping changes the authorship recorder must not record. */
export const AUTHORSHIP_SUPPRESS = "authorshipSource:suppress";

/** Marks the transaction that replaces the content on a programmatic load. */
export const PROGRAMMATIC_LOAD = "kestroProgrammaticLoad";

/** Clipboard type that copies made inside the app carry, so their paste counts as internal. */
export const INTERNAL_CLIPBOARD_TYPE = "application/x-kestro-internal";

export type AuthorshipSource =
  | "cowriter"
  | "autocomplete"
  | "translator"
  | "paraphrase"
  | "grammar"
  | "externalPaste"
  | "suppress";

export const authorshipMeta = (source: AuthorshipSource) => `authorshipSource:${source}`;
