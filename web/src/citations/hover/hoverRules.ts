// The hover card's small texts: citation counts, author lines, links.

/** "950", "1.8k", "15k", "2.1M". */
export function compactCount(n: number): string {
  if (n < 1000) return String(n);
  if (n < 10_000) return `${(Math.floor(n / 100) / 10).toString()}k`;
  if (n < 1_000_000) return `${Math.floor(n / 1000)}k`;
  return `${(Math.floor(n / 100_000) / 10).toString()}M`;
}

/** "Lee, M.", "Lee, M. & Park, S.", "Lee, M. et al.". */
export function authorLine(authors: ReadonlyArray<{ last: string; first: string }>): string {
  const one = (a: { last: string; first: string }) => {
    const initial = a.first && a.first !== "•" ? `${Array.from(a.first.trim())[0]}.` : "";
    return initial ? `${a.last}, ${initial}` : a.last;
  };
  if (authors.length === 0) return "";
  if (authors.length === 1) return one(authors[0]!);
  if (authors.length === 2) return `${one(authors[0]!)} & ${one(authors[1]!)}`;
  return `${one(authors[0]!)} et al.`;
}

/** A source's address to link: its own if http(s), else the DOI resolver's. Null when neither is safe. */
export function sourceLink(sourceUrl: string | null | undefined, doi: string | null | undefined): string | null {
  if (sourceUrl) {
    try {
      const url = new URL(sourceUrl);
      if (url.protocol === "http:" || url.protocol === "https:") return url.href;
    } catch {
      // not an address: fall through to the DOI
    }
  }
  const d = (doi ?? "").trim().replace(/^(?:https?:\/\/)?(?:dx\.)?doi\.org\//i, "");
  return /^10\.\d{4,}\/\S+$/.test(d) ? `https://doi.org/${d.split("/").map(encodeURIComponent).join("/").replace(/%2F/g, "/")}` : null;
}

export const withoutScheme = (url: string) => url.replace(/^https?:\/\//i, "");
