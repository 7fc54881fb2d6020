// A search hit's excerpt with the query's words marked. The excerpt is plain text and
// the marking is done here: markup from the server is never rendered.
import type { ReactNode } from "react";

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** The excerpt cut into plain and matched runs (case-insensitive, every word of the query). */
export function highlightRuns(text: string, query: string): { text: string; match: boolean }[] {
  const words = [...new Set(query.trim().split(/\s+/).filter((w) => w.length > 0))].sort((a, b) => b.length - a.length);
  if (words.length === 0 || text === "") return text === "" ? [] : [{ text, match: false }];
  const pattern = new RegExp(`(${words.map(escapeRegExp).join("|")})`, "giu");
  const runs: { text: string; match: boolean }[] = [];
  let last = 0;
  for (const m of text.matchAll(pattern)) {
    if (m[0].length === 0) continue;
    if (m.index > last) runs.push({ text: text.slice(last, m.index), match: false });
    runs.push({ text: m[0], match: true });
    last = m.index + m[0].length;
  }
  if (last < text.length) runs.push({ text: text.slice(last), match: false });
  return runs;
}

export function Highlighted({ text, query }: { text: string; query: string }): ReactNode {
  return highlightRuns(text, query).map((run, i) => (run.match ? <mark key={i}>{run.text}</mark> : <span key={i}>{run.text}</span>));
}
