// Which authorship source an accepted edit is recorded under (the transaction meta
// "authorshipSource:<source>", see core/transactionMeta).
import type { AuthorshipSource } from "../core/transactionMeta.ts";

type AcceptedEditSource = Extract<AuthorshipSource, "cowriter" | "translator" | "paraphrase" | "grammar" | "autocomplete">;

const ACCEPTED_EDIT_SOURCES: ReadonlySet<string> = new Set<AcceptedEditSource>([
  "cowriter",
  "translator",
  "paraphrase",
  "grammar",
  "autocomplete",
]);

/** The source an accepted edit is recorded under; unknown or missing sources count as the assistant. */
export function acceptedEditSource(batchSource: string | undefined): AcceptedEditSource {
  return batchSource !== undefined && ACCEPTED_EDIT_SOURCES.has(batchSource)
    ? (batchSource as AcceptedEditSource)
    : "cowriter";
}

/** One source for a transaction that accepts several edits: theirs when they agree, else the assistant. */
export function combinedEditSource(batchSources: Iterable<string | undefined>): AcceptedEditSource {
  let combined: AcceptedEditSource | null = null;
  for (const source of batchSources) {
    const next = acceptedEditSource(source);
    if (combined === null) combined = next;
    else if (combined !== next) return "cowriter";
  }
  return combined ?? "cowriter";
}
