// The generated documents of the editor benchmarks: a title heading, then paragraphs
// of about 90 words with some bold and italic words and a section heading every 12
// paragraphs. The Chromium bench opens them in a bare editor page; the desktop writer
// bench seeds them into the stand-in and opens them in the real app.
const WORDS = "the of and to in language writers second research academic paper method results data analysis question clear argument evidence study shows that which".split(" ");

/**
 * `misspellEvery`: every n-th word is written "teh" instead, so the grammar check has
 * issues to underline throughout the text.
 */
export function generateDocument(words: number, title = "Generated benchmark document", misspellEvery = 0): string {
  let html = `<h1>${title}</h1>`;
  let left = words;
  let n = 0;
  while (left > 0) {
    n++;
    if (n % 12 === 0) html += `<h2>Section ${n / 12}</h2>`;
    const count = Math.min(left, 90);
    const parts: string[] = [];
    for (let i = 0; i < count; i++) {
      const w = misspellEvery > 0 && (i + n) % misspellEvery === 0 ? "teh" : WORDS[(i * 7 + n * 13) % WORDS.length]!;
      parts.push(i % 17 === 5 ? `<strong>${w}</strong>` : i % 23 === 3 ? `<em>${w}</em>` : w);
    }
    html += `<p>${parts.join(" ")}.</p>`;
    left -= count;
  }
  return html;
}

/**
 * The same document citing `count` sources' worth of citations: one citation at the end
 * of every n-th paragraph (some of them side by side, as clusters), and a bibliography
 * of the cited sources at the end.
 */
export function withCitations(html: string, count: number, sources = 50): { html: string; references: string[] } {
  const paragraphs = html.split("</p>").length - 1;
  const every = Math.max(1, Math.floor(paragraphs / count));
  let seen = 0;
  let placed = 0;
  const cite = (i: number) => `<span data-kestro-citation="src-${i % sources}" data-cite-format="APA7">(Author${i % sources}, ${2000 + (i % 24)})</span>`;
  const out = html.replace(/\.<\/p>/g, (end) => {
    seen++;
    if (placed >= count || seen % every !== 0) return end;
    placed++;
    // Every fifth one stands beside another: a cluster.
    const extra = placed % 5 === 0 && placed < count ? ` ${cite(++placed)}` : "";
    return ` ${cite(placed)}${extra}${end}`;
  });
  const references = Array.from({ length: sources }, (_, i) => `Author${i}, A. (${2000 + (i % 24)}). <i>Study ${i} of academic writing</i>. Journal of Writing, ${i + 1}(2), 10–20.`);
  const aside = `<aside data-kestro-bibliography="true" data-cite-format="APA7" data-cite-references="${JSON.stringify(references).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "\\u003c").replace(/>/g, "\\u003e")}"></aside>`;
  return { html: out + aside, references };
}
