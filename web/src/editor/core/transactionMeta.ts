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

/**
 * A change of suggesting mode: "suggest" when the writer's edit was recorded as a
 * suggestion (the text it typed is still the writer's typing), "review" when a
 * suggestion was accepted or rejected.
 */
export const TRACKED_CHANGE = "kestroTrackedChange";
export type TrackedChangeKind = "suggest" | "review";
