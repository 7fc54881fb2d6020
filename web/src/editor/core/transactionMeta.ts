// Transaction metas that several editor mechanisms agree on.
//
// Authorship: every tool that changes the document tags its transaction with the meta of
// its role, set to true, so the authorship recorder can tell typing, pasting and each AI
// tool apart. Plain typing carries no meta. A paste handler that inserts the pasted text
// itself tags it with `externalPaste` when the clipboard did not come from the app.

export type AuthorshipSource =
  | "cowriter"
  | "autocomplete"
  | "translator"
  | "paraphrase"
  | "grammar"
  | "externalPaste"
  | "suppress";

export const authorshipMeta = (source: AuthorshipSource) => `authorshipSource:${source}` as const;

/** The metas by role, for tools that name them directly: `tr.setMeta(AUTHORSHIP_META.translator, true)`. */
export const AUTHORSHIP_META = {
  cowriter: authorshipMeta("cowriter"),
  autocomplete: authorshipMeta("autocomplete"),
  translator: authorshipMeta("translator"),
  paraphrase: authorshipMeta("paraphrase"),
  grammar: authorshipMeta("grammar"),
  externalPaste: authorshipMeta("externalPaste"),
  suppress: authorshipMeta("suppress"),
} as const satisfies Record<AuthorshipSource, string>;

/** The source an AI tool's change is recorded under. */
export type RecordedAiSource = "ai_cowriter" | "ai_autocomplete" | "ai_translator" | "ai_paraphrase" | "ai_grammar";

/**
 * The AI metas in the order they are checked: when a transaction carries several, the first
 * one present names its source.
 */
export const AI_AUTHORSHIP_SOURCES: ReadonlyArray<{ meta: string; source: RecordedAiSource }> = [
  { meta: AUTHORSHIP_META.cowriter, source: "ai_cowriter" },
  { meta: AUTHORSHIP_META.autocomplete, source: "ai_autocomplete" },
  { meta: AUTHORSHIP_META.translator, source: "ai_translator" },
  { meta: AUTHORSHIP_META.paraphrase, source: "ai_paraphrase" },
  { meta: AUTHORSHIP_META.grammar, source: "ai_grammar" },
];

/** Bookkeeping changes the authorship recorder must not record. */
export const AUTHORSHIP_SUPPRESS = AUTHORSHIP_META.suppress;

/** A change that inserts text pasted from another program. */
export const AUTHORSHIP_EXTERNAL_PASTE = AUTHORSHIP_META.externalPaste;

/** Marks the transaction that replaces the content on a programmatic load. */
export const PROGRAMMATIC_LOAD = "kestroProgrammaticLoad";

/** Clipboard type that copies made inside the app carry, so their paste counts as internal. */
export const INTERNAL_CLIPBOARD_TYPE = "application/x-kestro-internal";

/**
 * A change of suggesting mode: "suggest" when the writer's edit was recorded as a
 * suggestion (the text it typed is still the writer's typing), "review" when a
 * suggestion was accepted or rejected.
 */
export const TRACKED_CHANGE = "kestroTrackedChange";
export type TrackedChangeKind = "suggest" | "review";
