// The palette's Library group: the writer's sources whose title holds the query, in the
// library's own order, and where choosing one leads.
import { hasFile, isReadable, type ResearchSource } from "../../research/index.ts";

export const LIBRARY_LIMIT = 8;

/** Up to eight sources whose title contains the query, ignoring case; none for a blank query. */
export function libraryMatches(sources: readonly ResearchSource[], query: string): ResearchSource[] {
  const text = query.trim().toLocaleLowerCase();
  if (!text) return [];
  return sources.filter((s) => s.title.toLocaleLowerCase().includes(text)).slice(0, LIBRARY_LIMIT);
}

/** A source with a readable file opens in its reader; a saved reference opens the library. */
export function libraryTarget(source: Pick<ResearchSource, "id" | "byteSize" | "status">): string {
  return hasFile(source) && isReadable(source) ? `/library/source/${encodeURIComponent(source.id)}` : "/library";
}
